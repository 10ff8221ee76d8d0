import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { Toaster, toast } from 'sonner';
import { useAppStore } from './useAppStore';

export interface NotifyOptions {
  title?: string;
  duration?: number;
}

export type NotifyKind = 'success' | 'error' | 'warning' | 'info' | (string & {});

export interface Notifications {
  showSuccess(message: string, options?: NotifyOptions): string | number;
  showError(message: string, options?: NotifyOptions): string | number;
  showInfo(message: string, options?: NotifyOptions): string | number;
  showWarning(message: string, options?: NotifyOptions): string | number;
  showLoading(message: string, options?: NotifyOptions): string | number;
  /** One toast by id, or all of them. */
  dismiss(id?: string | number): void;
  /** The short form: `kind` picks the style; anything unknown is shown as info. */
  notify(message: string, options?: { title?: string; kind?: NotifyKind }): string | number;
}

type Kind = 'success' | 'error' | 'info' | 'warning' | 'loading';

/** Default title and duration of each kind; a loading toast stays until dismissed. */
export const TOAST_DEFAULTS: Record<Kind, { title?: string; duration: number }> = {
  success: { title: 'Success', duration: 4000 },
  error: { title: 'Error', duration: 6000 },
  info: { duration: 4000 },
  warning: { title: 'Warning', duration: 5000 },
  loading: { duration: Number.POSITIVE_INFINITY },
};

function show(kind: Kind, message: string, options: NotifyOptions = {}): string | number {
  const defaults = TOAST_DEFAULTS[kind];
  const title = options.title ?? defaults.title;
  const duration = options.duration ?? defaults.duration;
  const text = title ?? message;
  const extra = { duration, description: title ? message : undefined };
  switch (kind) {
    case 'success':
      return toast.success(text, extra);
    case 'error':
      return toast.error(text, extra);
    case 'warning':
      return toast.warning(text, extra);
    case 'loading':
      return toast.loading(text, extra);
    default:
      return toast.info(text, extra);
  }
}

const notifications: Notifications = {
  showSuccess: (message, options) => show('success', message, options),
  showError: (message, options) => show('error', message, options),
  showInfo: (message, options) => show('info', message, options),
  showWarning: (message, options) => show('warning', message, options),
  showLoading: (message, options) => show('loading', message, options),
  dismiss: (id) => {
    toast.dismiss(id);
  },
  notify: (message, options = {}) => {
    const known: Kind[] = ['success', 'error', 'warning'];
    const kind = known.find((k) => k === options.kind) ?? 'info';
    return show(kind, message, { title: options.title });
  },
};

const NotificationContext = createContext<Notifications | null>(null);

/** Toasts at the top right, 10 px apart, 16 px from the top and right edges. */
export function NotificationProvider({ children }: { children: ReactNode }) {
  const theme = useAppStore((s) => s.theme);
  const value = useMemo(() => notifications, []);
  return (
    <NotificationContext.Provider value={value}>
      {children}
      <Toaster position="top-right" gap={10} offset={16} theme={theme} richColors closeButton />
    </NotificationContext.Provider>
  );
}

export function useNotification(): Notifications {
  const context = useContext(NotificationContext);
  if (!context) throw new Error('useNotification must be used within a NotificationProvider');
  return context;
}
