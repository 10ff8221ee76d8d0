/** The insights' building blocks: cards, panels, load states, bars. */
import { AlertTriangle } from 'lucide-react';
import type { ReactNode } from 'react';
import { Spinner, cn } from '../../core/ui';
import { barPercent, type Tone } from './insightsFormat';

export const TONE_TEXT: Record<Tone, string> = {
  green: 'text-emerald-500',
  lime: 'text-lime-500',
  amber: 'text-amber-500',
  orange: 'text-orange-500',
  red: 'text-red-500',
  muted: 'text-muted',
};

export const TONE_BAR: Record<Tone, string> = {
  green: 'bg-emerald-500',
  lime: 'bg-lime-500',
  amber: 'bg-amber-500',
  orange: 'bg-orange-500',
  red: 'bg-red-500',
  muted: 'bg-muted',
};

export function KpiCard({ label, value, sub, tone, testId }: { label: string; value: ReactNode; sub?: ReactNode; tone?: Tone; testId?: string }) {
  return (
    <section aria-label={label} className="flex min-h-28 flex-col rounded-card border border-line bg-surface p-4 shadow-card">
      <h3 className="text-caption font-semibold uppercase tracking-wide text-muted">{label}</h3>
      <div className={cn('mt-2 text-display font-semibold tabular-nums', tone && TONE_TEXT[tone])} data-testid={testId}>
        {value}
      </div>
      {sub !== undefined && <p className="mt-auto pt-1 text-caption text-muted">{sub}</p>}
    </section>
  );
}

export function KpiGrid({ children }: { children: ReactNode }) {
  return <div className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-4">{children}</div>;
}

export function Panel({ title, note, aside, children, className }: { title: string; note?: ReactNode; aside?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <section aria-label={title} className={cn('rounded-card border border-line bg-surface shadow-card', className)}>
      <header className="flex flex-wrap items-baseline justify-between gap-2 border-b border-line px-5 py-3">
        <h3 className="font-semibold">
          {title}
          {note && <span className="ml-2 text-caption font-normal text-muted">{note}</span>}
        </h3>
        {aside}
      </header>
      <div className="p-5">{children}</div>
    </section>
  );
}

export function Loading({ message = 'Loading…' }: { message?: string }) {
  return (
    <div role="status" className="flex items-center justify-center gap-3 py-12 text-muted">
      <Spinner size={18} className="text-accent" />
      <span>{message}</span>
    </div>
  );
}

export function Failure({ message }: { message: string }) {
  return (
    <div role="alert" className="flex items-start gap-2 rounded-card border border-danger/40 bg-danger-soft px-4 py-3 text-danger">
      <AlertTriangle size={16} className="mt-0.5 shrink-0" aria-hidden />
      <span>{message}</span>
    </div>
  );
}

export function Empty({ children }: { children: ReactNode }) {
  return <p className="py-6 text-center text-muted">{children}</p>;
}

/** A labelled horizontal bar; its length is `count` against `scale`. */
export function BarRow({ label, count, scale, detail, title }: { label: ReactNode; count: number; scale: number; detail?: ReactNode; title?: string }) {
  return (
    <li className="grid grid-cols-[minmax(6rem,14rem)_1fr_auto] items-center gap-3" title={title}>
      <span className="truncate text-caption">{label}</span>
      <span className="h-2 overflow-hidden rounded-full bg-surface-2" role="presentation">
        <span className="block h-full rounded-full bg-accent" style={{ width: `${barPercent(count, scale)}%` }} />
      </span>
      <span className="text-right text-caption tabular-nums text-muted">{detail ?? count.toLocaleString('en-IN')}</span>
    </li>
  );
}
