/** Table pieces shared by the QC dashboard and history. */
import { AlertTriangle, CheckCircle2 } from 'lucide-react';
import type { ReactNode } from 'react';
import type { QcHistoryItem } from '../../services/qc';
import { cn } from '../../core/ui';
import { patientText } from './qcFigures';

export function PatientCell({ item }: { item: QcHistoryItem }) {
  return (
    <div className="min-w-0">
      <div className="truncate text-fg">{patientText(item.patient_info)}</div>
      {item.patient_info.modality && (
        <span className="mt-0.5 inline-block rounded bg-surface-2 px-1.5 text-caption text-muted">{item.patient_info.modality}</span>
      )}
    </div>
  );
}

export function CriticBadge({ passed }: { passed: boolean }) {
  return passed ? (
    <span className="inline-flex items-center gap-1 rounded-full bg-success/15 px-2 py-0.5 text-caption font-medium text-success">
      <CheckCircle2 size={12} aria-hidden />
      Passed
    </span>
  ) : (
    <span className="inline-flex items-center gap-1 rounded-full bg-warning-soft px-2 py-0.5 text-caption font-medium text-warning">
      <AlertTriangle size={12} aria-hidden />
      Issues
    </span>
  );
}

/** A red banner with a load failure's text. */
export function ErrorBanner({ children }: { children: ReactNode }) {
  return (
    <div role="alert" className="flex items-start gap-2 rounded-card border border-danger/40 bg-danger-soft px-4 py-3 text-danger">
      <AlertTriangle size={16} className="mt-0.5 shrink-0" aria-hidden />
      <span>{children}</span>
    </div>
  );
}

export function HeadCell({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <th scope="col" className={cn('px-4 text-left text-caption font-semibold uppercase tracking-wide text-muted', className)}>
      {children}
    </th>
  );
}

/** A failure's text for the banner. */
export function loadFailure(error: unknown): string {
  return error instanceof Error && error.message !== '' ? error.message : 'Failed to load QC reviews';
}
