/**
 * Where the flag pop-over and its detail card open: beside the report panel, on the side with
 * more room, kept inside the window.
 */

export const POPOVER_WIDTH = 300;
export const DETAIL_WIDTH = 330;
/** Room to the right that is always enough, whatever the room on the left. */
const AMPLE_ROOM = 660;
const PANEL_GAP = 12;
const EDGE = 12;
const DETAIL_GAP = 10;
const DETAIL_EDGE = 8;
const MIN_HEIGHT = 160;

export type Side = 'left' | 'right';

export interface PopoverPlacement {
  side: Side;
  left: number;
  top: number;
  maxHeight: number;
}

export interface DetailPlacement {
  left: number;
  top: number;
}

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));

/** The pop-over for a line whose top is `lineTop`, beside a panel spanning `panelLeft`…`panelRight`. */
export function placePopover(panelLeft: number, panelRight: number, lineTop: number, windowWidth: number, windowHeight: number): PopoverPlacement {
  const roomRight = windowWidth - panelRight;
  const roomLeft = panelLeft;
  const side: Side = roomRight >= AMPLE_ROOM || roomRight >= roomLeft ? 'right' : 'left';
  const left = side === 'right' ? panelRight + PANEL_GAP : Math.max(EDGE, panelLeft - PANEL_GAP - POPOVER_WIDTH);
  const top = clamp(lineTop, EDGE, windowHeight - 200);
  const maxHeight = Math.max(MIN_HEIGHT, windowHeight - top - EDGE);
  return { side, left, top, maxHeight };
}

/** The detail card beside the pop-over, on its side unless it would leave the window there. */
export function placeDetail(popover: PopoverPlacement, entryTop: number, windowWidth: number, windowHeight: number): DetailPlacement {
  const rightOf = popover.left + POPOVER_WIDTH + DETAIL_GAP;
  const leftOf = popover.left - DETAIL_GAP - DETAIL_WIDTH;
  let left = popover.side === 'right' ? rightOf : leftOf;
  if (popover.side === 'right' && rightOf + DETAIL_WIDTH > windowWidth - DETAIL_EDGE) left = leftOf;
  if (popover.side === 'left' && leftOf < DETAIL_EDGE) left = rightOf;
  return { left, top: clamp(entryTop, EDGE, windowHeight - 220) };
}
