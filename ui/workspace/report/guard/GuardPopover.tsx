/** The guard findings of one line of the floating panel's report, beside the panel. */
import { createPortal } from 'react-dom';
import { POPOVER_WIDTH, type PopoverPlacement } from '../../floater/panel/flagPopover';
import { GuardFindingList } from './GuardFindingList';
import type { GuardFinding } from './meaningGuard';

export interface OpenGuardPopover {
  findings: GuardFinding[];
  placement: PopoverPlacement;
}

interface GuardPopoverProps extends OpenGuardPopover {
  onAccept(id: string): void;
  onPointerEnter(): void;
  onPointerLeave(): void;
}

export function GuardPopover({ findings, placement, onAccept, onPointerEnter, onPointerLeave }: GuardPopoverProps) {
  return createPortal(
    <div
      data-flag-popover=""
      role="dialog"
      aria-label="Differences from dictation"
      className="qf-guard-popover"
      style={{ left: placement.left, top: placement.top, width: POPOVER_WIDTH, maxHeight: placement.maxHeight }}
      onMouseEnter={onPointerEnter}
      onMouseLeave={onPointerLeave}
    >
      <p className="qf-guard-heading">{findings.length > 1 ? `${findings.length} differences from dictation` : 'Differs from dictation'}</p>
      <GuardFindingList findings={findings} onAccept={onAccept} />
    </div>,
    document.body,
  );
}
