/** The right side of the review page: what the status allows, from the hint to the edited report. */
import { useMemo, useState } from 'react';
import { AlertTriangle, Check, Copy, GitCompare, RotateCcw, Undo2 } from 'lucide-react';
import { Button, Spinner, Tooltip, cn } from '../../../core/ui';
import type { QcSection } from '../../../services/qc';
import type { QcReviewStore } from '../review/qcReviewStore';
import { copyAllText, sectionCopyText, sectionView, type QcSectionView } from '../review/qcSections';
import { WordDiffView } from '../diff/WordDiffView';
import { AutoSizeTextarea } from '../AutoSizeTextarea';
import { useTimedValue } from '../useTimedValue';
import { writeClipboardText } from '../clipboardText';

const COPIED_MS = 1500;
const FULL_REBUILD_ADVICE =
  'The correction implies a full rebuild. Consider splitting it into smaller edits, or use the original report as-is.';

type Review = Pick<
  QcReviewStore,
  | 'status'
  | 'originalSourceReport'
  | 'sourceReport'
  | 'changeAnalysis'
  | 'editedResult'
  | 'streamingSections'
  | 'errorMessage'
  | 'rejectedSections'
  | 'toggleRejectSection'
  | 'updateSectionBody'
>;

export interface QcResultAreaProps {
  review: Review;
  /** How text reaches the clipboard (tests hand in their own). */
  copy?: (text: string) => Promise<void>;
}

function Centered({ children }: { children: React.ReactNode }) {
  return <div className="flex h-full min-h-64 flex-col items-center justify-center gap-3 px-8 text-center text-muted">{children}</div>;
}

function EditingProgress({ review }: { review: Review }) {
  const analysis = review.changeAnalysis;
  return (
    <div className="flex flex-col gap-4 p-6" role="status">
      <div className="flex items-center gap-3 text-fg">
        <Spinner size={18} />
        <span className="font-medium">Editing report…</span>
      </div>
      {analysis && (
        <div className="rounded-card border border-line bg-surface-2 px-4 py-3 text-body">
          <div>
            <span className="font-semibold">
              {analysis.change_type} / {analysis.execution_path}
            </span>
            {' · editing '}
            {analysis.affected_sections.length > 0 ? analysis.affected_sections.join(', ') : '—'}
          </div>
          {analysis.reasoning && <p className="mt-1 italic text-muted">{analysis.reasoning}</p>}
        </div>
      )}
      {review.streamingSections.length > 0 && (
        <ul className="flex flex-col gap-1.5">
          {review.streamingSections.map((name) => (
            <li key={name} className="flex items-center gap-2 text-body font-medium text-success">
              <Check size={15} /> {name}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function SectionCard({
  section,
  view,
  showDiff,
  withHeaders,
  copy,
  onReject,
  onBodyChange,
}: {
  section: QcSection;
  view: QcSectionView;
  showDiff: boolean;
  withHeaders: boolean;
  copy: (text: string) => Promise<void>;
  onReject(reject: boolean): void;
  onBodyChange(body: string): void;
}) {
  const [copied, showCopied] = useTimedValue(false);
  const copyLabel = `Copy ${section.name}${withHeaders ? ' (with header)' : ''} to clipboard`;
  const onCopy = async () => {
    try {
      await copy(sectionCopyText(section.name, view.shownBody, withHeaders));
      showCopied(true, COPIED_MS);
    } catch (error) {
      console.warn('Clipboard copy failed:', error);
    }
  };
  let body: React.ReactNode;
  if (showDiff && view.changedFromFirstPaste && !view.rejected && view.firstPasteBody !== undefined) {
    body = <WordDiffView oldText={view.firstPasteBody} newText={section.body} className="text-body leading-relaxed" />;
  } else if (view.rejected) {
    body = <p className="whitespace-pre-wrap text-body leading-relaxed">{view.shownBody}</p>;
  } else {
    body = (
      <AutoSizeTextarea
        aria-label={`${section.name} body`}
        value={section.body}
        onChange={(event) => onBodyChange(event.target.value)}
        className="-mx-2 rounded-control border border-transparent bg-transparent px-2 py-1 text-body leading-relaxed text-fg outline-none hover:border-line focus:border-accent"
      />
    );
  }
  return (
    <section
      data-section={section.name}
      data-changed={section.changed}
      data-rejected={view.rejected}
      className={cn(
        'rounded-card border border-line bg-surface py-3 pr-3 pl-4 border-l-4',
        section.changed && !view.rejected ? 'border-l-success' : 'border-l-line',
        view.rejected && 'italic opacity-60',
      )}
    >
      <div className="mb-1 flex items-center justify-between gap-2">
        <h3 className={cn('text-caption font-semibold tracking-wider', view.rejected ? 'text-muted' : 'text-fg')}>{section.name}</h3>
        <div className="flex items-center gap-1">
          {view.canReject && (
            <Tooltip content={view.rejected ? 'Restore the latest edit' : 'Reject this iteration’s edit'}>
              <button
                type="button"
                aria-label={view.rejected ? 'Restore the latest edit' : 'Reject this iteration’s edit'}
                onClick={() => onReject(!view.rejected)}
                className="inline-flex h-8 items-center gap-1.5 rounded-control px-2 text-caption font-medium text-muted not-italic hover:bg-surface-2 hover:text-fg"
              >
                {view.rejected ? <RotateCcw size={14} /> : <Undo2 size={14} />}
                {view.rejected ? 'Restore' : 'Reject'}
              </button>
            </Tooltip>
          )}
          <Tooltip content={copyLabel}>
            <button
              type="button"
              aria-label={copyLabel}
              onClick={() => void onCopy()}
              className="inline-flex h-8 w-8 items-center justify-center rounded-control text-muted hover:bg-surface-2 hover:text-fg"
            >
              {copied ? <Check size={14} className="text-success" /> : <Copy size={14} />}
            </button>
          </Tooltip>
        </div>
      </div>
      {body}
    </section>
  );
}

export function QcResultArea({ review, copy = writeClipboardText }: QcResultAreaProps) {
  const [showDiff, setShowDiff] = useState(false);
  const [withHeaders, setWithHeaders] = useState(true);
  const [copiedAll, showCopiedAll] = useTimedValue(false);
  const result = review.editedResult;
  const texts = { originalSourceReport: review.originalSourceReport, sourceReport: review.sourceReport, rejectedSections: review.rejectedSections };
  const views = useMemo(
    () => (result ? result.sections.map((section) => sectionView(section, texts)) : []),
    // The texts are three fields of the review; the memo follows them, not the object.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [result, review.originalSourceReport, review.sourceReport, review.rejectedSections],
  );

  if (review.status === 'editing') return <EditingProgress review={review} />;
  if (!result) {
    if (review.status === 'error') {
      return (
        <Centered>
          <AlertTriangle size={28} className="text-danger" />
          <p className="text-title font-semibold text-fg">QC edit failed</p>
          <p className="max-w-md text-body">{review.errorMessage || 'Unknown error'}</p>
        </Centered>
      );
    }
    return (
      <Centered>
        <GitCompare size={28} className="text-accent" />
        <p className="max-w-md text-body">Fill the patient info, paste the report, and dictate your corrections. The edited report will appear here.</p>
      </Centered>
    );
  }

  const rejectedCount = views.filter((view) => view.rejected).length;
  const extras = result.extras;
  const typePath = [extras?.change_type, extras?.execution_path].filter(Boolean).join(' / ');
  const onCopyAll = async () => {
    try {
      await copy(copyAllText(result.sections, texts, withHeaders));
      showCopiedAll(true, COPIED_MS);
    } catch (error) {
      console.warn('Clipboard copy failed:', error);
    }
  };

  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex flex-wrap items-center gap-3 border-b border-line pb-3">
        <h2 className="text-title font-semibold">Edited report</h2>
        {typePath && <span className="rounded-full bg-accent-soft px-2.5 py-0.5 text-caption font-medium text-accent">{typePath}</span>}
        {rejectedCount > 0 && <span className="text-caption text-muted">{rejectedCount} rejected</span>}
        <div className="ml-auto flex items-center gap-2">
          <Tooltip content="Show cumulative diff vs the original paste — across all iterations">
            <Button size="sm" variant={showDiff ? 'primary' : 'secondary'} aria-pressed={showDiff} onClick={() => setShowDiff((on) => !on)}>
              <GitCompare size={14} />
              Diff
            </Button>
          </Tooltip>
          <label className="flex cursor-pointer items-center gap-1.5 px-1 text-caption text-fg">
            <input type="checkbox" checked={withHeaders} onChange={(event) => setWithHeaders(event.target.checked)} className="accent-[var(--qf-accent)]" />
            Headers
          </label>
          <Tooltip content="Copy entire edited report to clipboard">
            <Button size="sm" variant="secondary" onClick={() => void onCopyAll()}>
              {copiedAll ? <Check size={14} className="text-success" /> : <Copy size={14} />}
              {copiedAll ? 'Copied' : 'Copy all'}
            </Button>
          </Tooltip>
        </div>
      </div>

      {review.status === 'error' && review.errorMessage && (
        <div role="alert" className="rounded-card border border-danger/40 bg-danger-soft px-4 py-3 text-body text-danger">
          {review.errorMessage}
        </div>
      )}
      {result.escalated_to_full && (
        <div className="rounded-card border border-warning/40 bg-warning-soft px-4 py-3 text-body">
          <p className="flex items-center gap-2 font-semibold text-warning">
            <AlertTriangle size={16} /> Edit scope too large
          </p>
          <p className="mt-1 text-fg">{extras?.reason || FULL_REBUILD_ADVICE}</p>
        </div>
      )}
      {!result.critic_passed && result.critic_issues.length > 0 && (
        <div className="rounded-card border border-warning/40 bg-warning-soft px-4 py-3 text-body">
          <p className="flex items-center gap-2 font-semibold text-warning">
            <AlertTriangle size={16} /> Critic flagged {result.critic_issues.length} {result.critic_issues.length === 1 ? 'issue' : 'issues'}
          </p>
          <ul className="mt-1 list-disc pl-6 text-fg">
            {result.critic_issues.map((issue) => (
              <li key={issue}>{issue}</li>
            ))}
          </ul>
        </div>
      )}

      <div className="flex flex-col gap-3">
        {result.sections.map((section, i) => (
          <SectionCard
            key={section.name}
            section={section}
            view={views[i]}
            showDiff={showDiff}
            withHeaders={withHeaders}
            copy={copy}
            onReject={(reject) => review.toggleRejectSection(section.name, reject)}
            onBodyChange={(body) => review.updateSectionBody(section.name, body)}
          />
        ))}
      </div>
    </div>
  );
}
