/**
 * The guard's mark at the end of a report line in the main window's editor: the "≠" sign, whose
 * tooltip says what was dictated, and "As intended" for each finding of the line.
 */
import { EqualNot } from 'lucide-react';
import { Tooltip, TooltipProvider } from '../../../core/ui';
import { findingTitle, findingTooltip } from './guardLabels';
import type { GuardFinding } from './meaningGuard';
import './guard.css';

export function GuardLineAside({ findings, onAccept }: { findings: readonly GuardFinding[]; onAccept(id: string): void }) {
  return (
    <TooltipProvider delayDuration={200}>
      <span className="report-guard-aside" contentEditable={false} data-guard-aside="">
        {findings.map((finding) => (
          <span key={finding.id} className="inline-flex items-center gap-1">
            <Tooltip content={`${findingTitle(finding)}\n${findingTooltip(finding)}`} side="top">
              <span role="img" aria-label={findingTitle(finding)} tabIndex={0} className="qf-guard-icon inline-flex cursor-help">
                <EqualNot size={15} aria-hidden />
              </span>
            </Tooltip>
            <button type="button" className="qf-guard-accept" onMouseDown={(event) => event.preventDefault()} onClick={() => onAccept(finding.id)}>
              As intended
            </button>
          </span>
        ))}
      </span>
    </TooltipProvider>
  );
}
