import { createContext, lazy, Suspense, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ConfirmVariant } from '../ui/Dialog';

// The dialog's code loads with the first question, so pages that never ask (the floating panel)
// do not carry it.
const ConfirmDialog = lazy(() => import('../ui/Dialog').then((m) => ({ default: m.ConfirmDialog })));

export interface ConfirmOptions {
  title: string;
  message: string;
  confirmText?: string;
  cancelText?: string;
  variant?: ConfirmVariant;
}

export interface Dialogs {
  /** Resolves true on confirm, false on cancel, Escape or a click on the backdrop. */
  showConfirm(options: ConfirmOptions): Promise<boolean>;
  confirm(message: string, title?: string): Promise<boolean>;
  confirmDelete(message?: string): Promise<boolean>;
  confirmFinalize(message?: string): Promise<boolean>;
  confirmDeleteReport(message?: string): Promise<boolean>;
  confirmDeleteTemplate(message?: string): Promise<boolean>;
}

interface Pending extends Required<ConfirmOptions> {
  resolve(confirmed: boolean): void;
}

const DialogContext = createContext<Dialogs | null>(null);

export function DialogProvider({ children }: { children: ReactNode }) {
  const [pending, setPending] = useState<Pending | null>(null);
  const pendingRef = useRef<Pending | null>(null);

  const answer = useCallback((confirmed: boolean) => {
    const current = pendingRef.current;
    if (!current) return;
    pendingRef.current = null;
    setPending(null);
    current.resolve(confirmed);
  }, []);

  const showConfirm = useCallback(
    (options: ConfirmOptions) =>
      new Promise<boolean>((resolve) => {
        // A new question replaces one still open; the old one counts as cancelled.
        pendingRef.current?.resolve(false);
        const next: Pending = {
          confirmText: 'Confirm',
          cancelText: 'Cancel',
          variant: 'default',
          ...options,
          resolve,
        };
        pendingRef.current = next;
        setPending(next);
      }),
    [],
  );

  const value = useMemo<Dialogs>(
    () => ({
      showConfirm,
      confirm: (message, title = 'Confirm') => showConfirm({ title, message }),
      confirmDelete: (message = 'This action cannot be undone.') =>
        showConfirm({ title: 'Delete item?', message, variant: 'destructive', confirmText: 'Delete' }),
      confirmFinalize: (message = 'The report will become read-only.') =>
        showConfirm({ title: 'Finalize report?', message, variant: 'warning', confirmText: 'Finalize' }),
      confirmDeleteReport: (message = 'This will permanently delete the report and all versions.') =>
        showConfirm({ title: 'Delete report?', message, variant: 'destructive', confirmText: 'Delete' }),
      confirmDeleteTemplate: (message = 'This will permanently delete the template.') =>
        showConfirm({ title: 'Delete template?', message, variant: 'destructive', confirmText: 'Delete' }),
    }),
    [showConfirm],
  );

  return (
    <DialogContext.Provider value={value}>
      {children}
      {pending && (
        <Suspense fallback={null}>
          <ConfirmDialog
            open
            title={pending.title}
            message={pending.message}
            confirmText={pending.confirmText}
            cancelText={pending.cancelText}
            variant={pending.variant}
            onAnswer={answer}
          />
        </Suspense>
      )}
    </DialogContext.Provider>
  );
}

export function useDialog(): Dialogs {
  const context = useContext(DialogContext);
  if (!context) throw new Error('useDialog must be used within a DialogProvider');
  return context;
}
