/** The guard's findings as a list: title, the dictated and the report phrase, and "As intended". */
import { EqualNot } from 'lucide-react';
import { findingTitle } from './guardLabels';
import type { GuardFinding } from './meaningGuard';
import './guard.css';

export function GuardFindingList({ findings, onAccept }: { findings: readonly GuardFinding[]; onAccept(id: string): void }) {
  return (
    <ul className="qf-guard-list">
      {findings.map((finding) => (
        <li key={finding.id} className="qf-guard-entry">
          <EqualNot size={14} aria-hidden className="qf-guard-icon" />
          <span className="min-w-0 flex-1">
            <span className="block font-semibold text-fg">{findingTitle(finding)}</span>
            <span className="block text-muted">
              {finding.dictated === null ? 'Not in your dictation' : <>You dictated: “{finding.dictated}”</>}
            </span>
            {finding.report !== null && <span className="block text-muted">Report says: “{finding.report}”</span>}
          </span>
          <button type="button" className="qf-guard-accept" onClick={() => onAccept(finding.id)}>
            As intended
          </button>
        </li>
      ))}
    </ul>
  );
}

/** Findings that belong to no report line (a dictated finding the report has nothing for). */
export function GuardStrip({ findings, onAccept }: { findings: readonly GuardFinding[]; onAccept(id: string): void }) {
  if (findings.length === 0) return null;
  return (
    <div className="qf-guard-strip" role="status" aria-label="Dictation not in report">
      <GuardFindingList findings={findings} onAccept={onAccept} />
    </div>
  );
}
