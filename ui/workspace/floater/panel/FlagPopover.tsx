/** The list of validation flags of one report line, and the detail card of one of them. */
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { mostSevereColor, type ValidationFlag } from '../../../services/validator';
import { DETAIL_WIDTH, POPOVER_WIDTH, placeDetail, type PopoverPlacement } from './flagPopover';

export interface OpenFlagPopover {
  flags: ValidationFlag[];
  placement: PopoverPlacement;
}

interface FlagPopoverProps extends OpenFlagPopover {
  onPointerEnter(): void;
  onPointerLeave(): void;
}

export function FlagPopover({ flags, placement, onPointerEnter, onPointerLeave }: FlagPopoverProps) {
  const [detail, setDetail] = useState<{ flag: ValidationFlag; top: number } | null>(null);
  const color = mostSevereColor(flags.map((flag) => flag.color));
  const detailPlace = detail ? placeDetail(placement, detail.top, window.innerWidth, window.innerHeight) : null;

  return createPortal(
    <div data-flag-popover="" onMouseEnter={onPointerEnter} onMouseLeave={onPointerLeave}>
      <div
        role="dialog"
        aria-label="Validation suggestions"
        className={`qf-flag-popover qf-flag-${color}`}
        style={{ left: placement.left, top: placement.top, width: POPOVER_WIDTH, maxHeight: placement.maxHeight }}
      >
        {flags.length > 1 && <p className="qf-flag-count">{flags.length} suggestions</p>}
        <ul>
          {flags.map((flag) => (
            <li
              key={flag.id}
              className="qf-flag-entry"
              onMouseEnter={(event) => setDetail({ flag, top: event.currentTarget.getBoundingClientRect().top })}
            >
              <span aria-hidden="true" className={`qf-flag-dot qf-flag-dot-${flag.color}`} />
              <span>
                <span className="block font-semibold text-fg">{flag.title}</span>
                <span className="block text-muted">{flag.summary}</span>
              </span>
            </li>
          ))}
        </ul>
      </div>
      {detail && detailPlace && (
        <div
          role="note"
          className={`qf-flag-detail qf-flag-${detail.flag.color}`}
          style={{ left: detailPlace.left, top: detailPlace.top, width: DETAIL_WIDTH }}
        >
          <p className="font-semibold text-fg">{detail.flag.title}</p>
          <p className="mt-1 whitespace-pre-line text-muted">{detail.flag.reasoning}</p>
        </div>
      )}
    </div>,
    document.body,
  );
}
