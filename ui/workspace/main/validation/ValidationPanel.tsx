/**
 * The main window's validation panel: the checking agents' findings as cards, drawn beside or over
 * the report detail view. Dismissals and verdicts live in the shared feedback store, so the detail
 * view can leave dismissed cards out of its count; a new validation starts them afresh.
 */
import { CircleCheck, EyeOff, ShieldCheck, X, AlertCircle } from 'lucide-react';
import { useLayoutEffect, useMemo, useRef, type ReactNode } from 'react';
import type { AgentOutput } from '../../../core/records/types';
import { IconButton, Spinner, cn } from '../../../core/ui';
import { useValidationFeedbackStore } from '../../../services/validator';
import { FindingCard } from './FindingCard';
import { panelContent, readValidation, type PanelContent } from './panelContent';

export interface ValidationPanelProps {
  reportId: number;
  results: AgentOutput[];
  validating: boolean;
  onClose(): void;
  /** The failure of the last validation, when it failed; the panel then says so instead of "All Clear!". */
  error?: string | null;
}

// The report whose validation the store's dismissals and verdicts belong to. It outlives the
// panel, so closing and reopening the panel over the same results keeps what the user did.
let storeOwner: number | null = null;

/** Starts the store afresh for another report, and whenever a validation runs. */
function useFreshFeedbackPerValidation(reportId: number, validating: boolean) {
  const reset = useValidationFeedbackStore((s) => s.reset);
  useLayoutEffect(() => {
    if (validating || storeOwner !== reportId) {
      reset();
      storeOwner = reportId;
    }
  }, [reportId, validating, reset]);
}

function PlaceholderCards() {
  return (
    <div role="status" aria-label="Validating report" className="space-y-3">
      {[0, 1, 2].map((n) => (
        <div
          key={n}
          aria-hidden="true"
          data-placeholder-card=""
          className="animate-pulse rounded-card border border-l-4 border-line border-l-surface-2 bg-surface p-4 shadow-card"
        >
          <div className="flex items-center gap-3">
            <div className="h-7 w-7 rounded-full bg-surface-2" />
            <div className="h-3.5 w-2/5 rounded bg-surface-2" />
          </div>
          <div className="mt-3 space-y-2 pl-10">
            <div className="h-3 w-11/12 rounded bg-surface-2" />
            <div className="h-3 w-3/4 rounded bg-surface-2" />
          </div>
          <div className="mt-4 flex gap-2 pl-10">
            <div className="h-7 w-16 rounded-control bg-surface-2" />
            <div className="h-7 w-20 rounded-control bg-surface-2" />
          </div>
        </div>
      ))}
    </div>
  );
}

function Notice({ icon, tone, title, children, role }: { icon: ReactNode; tone: 'success' | 'danger' | 'muted'; title: string; children?: ReactNode; role?: 'alert' }) {
  const tones = {
    success: 'bg-green-50 text-success dark:bg-green-500/15',
    danger: 'bg-danger-soft text-danger',
    muted: 'bg-surface-2 text-muted',
  };
  return (
    <div role={role} className="flex flex-col items-center px-6 py-12 text-center">
      <div className={cn('mb-4 flex h-14 w-14 items-center justify-center rounded-full', tones[tone])}>{icon}</div>
      <h3 className="text-body font-semibold text-fg">{title}</h3>
      {children}
    </div>
  );
}

function UnreadableNote({ agents }: { agents: string[] }) {
  if (agents.length === 0) return null;
  return (
    <p className="rounded-control border border-line bg-warning-soft px-3 py-2 text-caption text-warning">
      {'Some results could not be read: '}
      {agents.join(', ')}
    </p>
  );
}

function findingCount(content: PanelContent): string | null {
  if (content.kind !== 'findings') return null;
  const n = content.findings.length;
  return n === 1 ? '1 finding' : `${n} findings`;
}

export function ValidationPanel({ reportId, results, validating, onClose, error }: ValidationPanelProps) {
  useFreshFeedbackPerValidation(reportId, validating);
  const dismissedIds = useValidationFeedbackStore((s) => s.dismissedIds);
  const feedback = useValidationFeedbackStore((s) => s.feedback);
  const dismiss = useValidationFeedbackStore((s) => s.dismiss);
  const giveFeedback = useValidationFeedbackStore((s) => s.giveFeedback);
  const headingRef = useRef<HTMLHeadingElement>(null);

  const read = useMemo(() => readValidation(results), [results]);
  const content = useMemo(
    () => panelContent({ read, validating, dismissedIds, error }),
    [read, validating, dismissedIds, error],
  );
  const count = findingCount(content);

  const dismissCard = (id: string) => {
    dismiss(id);
    // The focused button goes away with its card; keep keyboard users inside the panel.
    headingRef.current?.focus();
  };

  return (
    <aside
      aria-labelledby="validation-panel-title"
      aria-busy={validating}
      className="flex h-full w-full flex-col border-l border-line bg-canvas text-fg sm:w-[400px]"
    >
      <header className="flex items-center gap-3 border-b border-line bg-surface px-4 py-3">
        <span aria-hidden="true" className="flex h-8 w-8 items-center justify-center rounded-full bg-accent-soft text-accent">
          <ShieldCheck size={17} />
        </span>
        <div className="min-w-0 flex-1">
          <h2 id="validation-panel-title" ref={headingRef} tabIndex={-1} className="text-body font-semibold outline-none">
            Validation Results
          </h2>
          {validating && (
            <p className="flex items-center gap-1.5 text-caption text-muted">
              <Spinner size={11} />
              Validating...
            </p>
          )}
          {count && <p className="text-caption text-muted">{count}</p>}
        </div>
        <IconButton label="Close validation results" onClick={onClose}>
          <X size={17} />
        </IconButton>
      </header>

      <div className="flex-1 space-y-3 overflow-y-auto p-4">
        {content.kind === 'validating' && <PlaceholderCards />}

        {content.kind === 'failed' && (
          <>
            <UnreadableNote agents={content.unreadable} />
            <Notice role="alert" tone="danger" icon={<AlertCircle size={26} />} title="Validation failed">
              <p className="mt-1 max-w-xs text-body text-muted">{content.message}</p>
            </Notice>
          </>
        )}

        {content.kind === 'all-clear' && (
          <Notice tone="success" icon={<CircleCheck size={28} />} title="All Clear!">
            <p className="mt-1 max-w-xs text-body text-muted">No validation issues found. The report looks good.</p>
          </Notice>
        )}

        {content.kind === 'all-dismissed' && (
          <>
            <UnreadableNote agents={content.unreadable} />
            <Notice tone="muted" icon={<EyeOff size={26} />} title="All findings dismissed">
              <p className="mt-1 max-w-xs text-body text-muted">
                {content.dismissed === 1 ? '1 finding is' : `${content.dismissed} findings are`} hidden until the report is
                validated again.
              </p>
            </Notice>
          </>
        )}

        {content.kind === 'findings' && (
          <>
            <UnreadableNote agents={content.unreadable} />
            <ul aria-label="Validation findings" className="space-y-3">
              {content.findings.map((finding) => (
                <li key={finding.id}>
                  <FindingCard
                    finding={finding}
                    feedback={feedback[finding.id]}
                    onFeedback={(choice) => giveFeedback(reportId, finding, choice)}
                    onDismiss={() => dismissCard(finding.id)}
                  />
                </li>
              ))}
            </ul>
          </>
        )}
      </div>
    </aside>
  );
}
