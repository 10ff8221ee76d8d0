/**
 * The QC panel's report mode: the edited report over the whole screen with its cumulative
 * difference, the history of corrections and the next correction.
 */
import { useMemo } from 'react';
import type React from 'react';
import { Check, Copy, FilePlus2, GitCompare, Loader2, Mic, Minimize2, Moon, RefreshCw, Square, Sun } from 'lucide-react';
import { cn } from '../../../core/ui';
import type { QcReviewStore } from '../review/qcReviewStore';
import { findSectionBody, splitKnownSections } from '../review/qcSections';
import { WordDiffView } from '../diff/WordDiffView';
import { AutoSizeTextarea } from '../AutoSizeTextarea';
import { footerPlaceholder, historyEntries, isBusy, iterationNumber, reportSubLine } from './qcPanelView';

type Review = Pick<
  QcReviewStore,
  | 'status'
  | 'originalSourceReport'
  | 'sourceReport'
  | 'iterations'
  | 'correction'
  | 'appliedCorrection'
  | 'changeAnalysis'
  | 'editedResult'
  | 'streamingSections'
  | 'errorMessage'
>;

export interface QcReportPanelProps {
  review: Review;
  transition: string;
  showDiff: boolean;
  copiedAll: boolean;
  copiedSection: string | null;
  recording: boolean;
  interim: string;
  theme: 'light' | 'dark';
  onBackdrop(): void;
  onToggleDiff(): void;
  onCopyAll(): void;
  onCopySection(name: string, body: string): void;
  onNewReview(): void;
  onToggleTheme(): void;
  onMinimize(): void;
  onSectionChange(name: string, body: string): void;
  onToggleRecording(): void;
  onRegenerate(): void;
  onCorrectionChange(text: string): void;
}

function HeaderButton({ label, onClick, disabled, active, children }: { label: string; onClick(): void; disabled?: boolean; active?: boolean; children: React.ReactNode }) {
  return (
    <button type="button" aria-label={label} title={label} onClick={onClick} disabled={disabled} aria-pressed={active} className={cn('qc-head-button', active && 'qc-head-active')}>
      {children}
    </button>
  );
}

function EditingView({ review }: { review: Review }) {
  const analysis = review.changeAnalysis;
  if (!analysis && review.streamingSections.length === 0) {
    return (
      <div className="qc-report-waiting" role="status">
        <Loader2 size={18} className="animate-spin" />
        Running edit pipeline…
      </div>
    );
  }
  return (
    <div className="qc-report-progress" role="status">
      {analysis && (
        <div className="qc-analysis">
          <div>
            <strong>
              {analysis.change_type} / {analysis.execution_path}
            </strong>
            {' · editing '}
            {analysis.affected_sections.length > 0 ? analysis.affected_sections.join(', ') : '—'}
          </div>
          {analysis.reasoning && <p className="qc-reasoning">{analysis.reasoning}</p>}
        </div>
      )}
      <ul className="qc-done-sections">
        {review.streamingSections.map((name) => (
          <li key={name}>
            <Check size={14} /> {name}
          </li>
        ))}
      </ul>
    </div>
  );
}

export function QcReportPanel(props: QcReportPanelProps) {
  const { review, recording } = props;
  const busy = isBusy(review.status);
  const result = review.editedResult;
  const sections = result?.sections ?? [];
  const firstPaste = useMemo(() => splitKnownSections(review.originalSourceReport), [review.originalSourceReport]);
  const iteration = iterationNumber(review);
  const history = historyEntries(review);
  const canUseSections = sections.length > 0 && !busy;
  const shownCorrection =
    recording && props.interim.trim() !== '' ? `${review.correction}${review.correction && !/\s$/.test(review.correction) ? ' ' : ''}${props.interim}` : review.correction;

  // A failed run or save keeps the last result: the failure is told above it.
  const failure =
    review.status === 'error' ? (
      <div className="qc-report-error" role="alert">
        <strong>Something went wrong</strong>
        <p>{review.errorMessage || 'Unknown error'}</p>
      </div>
    ) : null;
  let body: React.ReactNode;
  if (review.status === 'editing') {
    body = <EditingView review={review} />;
  } else if (!result) {
    body = failure;
  } else if (sections.length === 0) {
    body = (
      <>
        {failure}
        <p className="qc-report-empty">No sections in the edited report.</p>
      </>
    );
  } else {
    body = (
      <>
        {failure}
        {sections.map((section) => {
          const original = findSectionBody(firstPaste, section.name);
          const differs = original !== undefined && original.trim() !== section.body.trim();
          const copied = props.copiedSection === section.name;
          return (
            <section key={section.name} className={cn('qc-report-section', differs && 'qc-report-section-changed')} data-section={section.name}>
              <div className="qc-report-section-head">
                <h3>{section.name}</h3>
                <button
                  type="button"
                  className="qc-copy-button"
                  aria-label={copied ? 'Copied!' : `Copy ${section.name} body (no heading)`}
                  title={copied ? 'Copied!' : `Copy ${section.name} body (no heading)`}
                  onClick={() => props.onCopySection(section.name, section.body)}
                >
                  {copied ? <Check size={14} /> : <Copy size={14} />}
                </button>
              </div>
              {props.showDiff && differs ? (
                <WordDiffView oldText={original} newText={section.body} className="qc-report-diff" />
              ) : (
                <AutoSizeTextarea
                  className="qc-report-text"
                  aria-label={`${section.name} body`}
                  value={section.body}
                  readOnly={busy}
                  onChange={(event) => props.onSectionChange(section.name, event.target.value)}
                />
              )}
            </section>
          );
        })}
      </>
    );
  }

  return (
    <div className="qf-floater qc-floater qc-report-mode" data-mode="report">
      <div className="qc-backdrop" data-testid="report-backdrop" onPointerDown={props.onBackdrop} />
      <div className={cn('qc-report', props.transition)}>
        <div className="report-mode-header">
          <div className="qc-report-title">
            <span className="qc-report-name">
              QC Review
              {iteration > 0 && <span className="qc-badge">v{iteration}</span>}
            </span>
            <span className="qc-report-sub">{reportSubLine(review)}</span>
          </div>
          <div className="qc-head-actions">
            <HeaderButton label="Show cumulative diff vs original paste" onClick={props.onToggleDiff} disabled={!canUseSections} active={props.showDiff}>
              <GitCompare size={15} />
              <span>Diff</span>
            </HeaderButton>
            <HeaderButton label={props.copiedAll ? 'Copied!' : 'Copy entire report (with headings)'} onClick={props.onCopyAll} disabled={!canUseSections}>
              {props.copiedAll ? <Check size={15} /> : <Copy size={15} />}
            </HeaderButton>
            <HeaderButton label="Start a new review" onClick={props.onNewReview} disabled={busy}>
              <FilePlus2 size={15} />
            </HeaderButton>
            <HeaderButton label={props.theme === 'dark' ? 'Light mode' : 'Dark mode'} onClick={props.onToggleTheme}>
              {props.theme === 'dark' ? <Sun size={15} /> : <Moon size={15} />}
            </HeaderButton>
            <HeaderButton label="Minimize to corrections" onClick={props.onMinimize}>
              <Minimize2 size={15} />
            </HeaderButton>
          </div>
        </div>
        <div className="report-mode-body styled-report-content">{body}</div>
        <div className="qc-report-footer">
          <div className="qc-footer-bar">
            <span className="qc-title">
              Quorix QC
              {recording && <span className="qf-rec-dot" aria-label="Recording" />}
            </span>
            <span className="qc-head-actions">
              <HeaderButton label={busy ? 'Generating…' : recording ? 'Stop recording' : 'Record correction'} onClick={props.onToggleRecording} disabled={busy}>
                {recording ? <Square size={14} /> : <Mic size={15} />}
              </HeaderButton>
              <HeaderButton
                label={review.status === 'editing' ? 'Regenerating…' : 'Regenerate with this correction'}
                onClick={props.onRegenerate}
                disabled={busy || review.correction.trim() === ''}
              >
                {review.status === 'editing' ? <Loader2 size={15} className="animate-spin" /> : <RefreshCw size={15} />}
              </HeaderButton>
            </span>
          </div>
          {history.length > 0 && (
            <ol className="qc-history" aria-label="Corrections so far">
              {history.map((entry) => (
                <li key={entry.label}>
                  <span className="qc-history-label">{entry.label}</span>
                  <span className="qc-history-text">{entry.text}</span>
                </li>
              ))}
            </ol>
          )}
          <textarea
            className="qc-correction qc-footer-correction"
            aria-label="Next correction"
            value={shownCorrection}
            readOnly={recording || busy}
            placeholder={footerPlaceholder(busy, recording, history.length > 0)}
            onChange={(event) => props.onCorrectionChange(event.target.value)}
          />
        </div>
      </div>
    </div>
  );
}
