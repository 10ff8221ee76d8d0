/** The pieces both settings pages are built from: header, notice, card frame and save status. */
import type { LucideIcon } from 'lucide-react';
import { AlertCircle, Check, CheckCircle2, RefreshCw } from 'lucide-react';
import { useEffect, useRef, type ReactNode } from 'react';
import { Button, Spinner, cn } from '../../core/ui';
import type { Notice } from './useSettingsProfile';

export function SettingsHeader({ subtitle, loading, onRefresh }: { subtitle: string; loading: boolean; onRefresh: () => void }) {
  return (
    <header className="flex flex-wrap items-end justify-between gap-4">
      <div>
        <h2 className="text-display font-semibold">Settings</h2>
        <p className="mt-1 text-muted">{subtitle}</p>
      </div>
      <Button variant="secondary" onClick={onRefresh} disabled={loading}>
        <RefreshCw size={16} aria-hidden className={cn(loading && 'animate-spin')} />
        Refresh
      </Button>
    </header>
  );
}

export function NoticeLine({ notice }: { notice: Notice | null }) {
  const line = useRef<HTMLDivElement>(null);
  // The notice sits under the header; a save near the end of the page must still be seen.
  useEffect(() => {
    if (notice) line.current?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
  }, [notice]);
  if (!notice) return null;
  const success = notice.tone === 'success';
  const Icon = success ? CheckCircle2 : AlertCircle;
  return (
    <div
      ref={line}
      role={success ? 'status' : 'alert'}
      data-tone={notice.tone}
      className={cn(
        'flex items-start gap-2 rounded-control border px-4 py-3 text-body',
        success ? 'border-success/30 bg-success/10 text-success' : 'border-danger/30 bg-danger-soft text-danger',
      )}
    >
      <Icon size={18} aria-hidden className="mt-px shrink-0" />
      <span>{notice.text}</span>
    </div>
  );
}

export function SettingsCard({
  title,
  description,
  icon: Icon,
  children,
  className,
}: {
  title: string;
  description?: string;
  icon?: LucideIcon;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section aria-label={title} className={cn('rounded-card border border-line bg-surface p-5 shadow-card', className)}>
      <header className="mb-5 flex items-start gap-3">
        {Icon && (
          <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-control bg-accent-soft text-accent">
            <Icon size={18} aria-hidden />
          </span>
        )}
        <div>
          <h3 className="text-[1rem] font-semibold text-fg">{title}</h3>
          {description && <p className="mt-0.5 text-caption text-muted">{description}</p>}
        </div>
      </header>
      {children}
    </section>
  );
}

/** " Saving…" with a spinner while a save runs, then the saved line for a moment. */
export function SaveStatus({ saving, saved, savedText }: { saving: boolean; saved: boolean; savedText: string }) {
  return (
    <p role="status" aria-live="polite" className="mt-3 flex h-4 items-center text-caption">
      {saving ? (
        <span className="inline-flex items-center gap-1.5 text-muted">
          <Spinner size={12} />
          {' Saving…'}
        </span>
      ) : saved ? (
        <span className="inline-flex items-center gap-1 text-success">
          <CheckCircle2 size={14} aria-hidden />
          {savedText}
        </span>
      ) : null}
    </p>
  );
}

/** A selectable option card: label, description and a check mark when chosen. */
export function OptionCard({
  label,
  description,
  chosen,
  onChoose,
}: {
  label: string;
  description: string;
  chosen: boolean;
  onChoose: () => void;
}) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={chosen}
      onClick={onChoose}
      className={cn(
        'relative flex h-full w-full flex-col items-start gap-1 rounded-control border p-4 pr-10 text-left transition-colors',
        'focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-ring',
        chosen ? 'border-accent bg-accent-soft' : 'border-line bg-surface hover:border-accent/60 hover:bg-surface-2',
      )}
    >
      <span className={cn('text-body font-semibold', chosen ? 'text-accent' : 'text-fg')}>{label}</span>
      <span className="text-caption leading-relaxed text-muted">{description}</span>
      {chosen && (
        <span className="absolute right-3 top-3 flex h-5 w-5 items-center justify-center rounded-full bg-accent text-accent-fg">
          <Check size={13} strokeWidth={3} aria-hidden />
        </span>
      )}
    </button>
  );
}
