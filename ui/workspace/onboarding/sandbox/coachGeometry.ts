/** Where the walkthrough's ring and bubble go, from the target's box and the window's size. */

export const RING_GAP = 7;
export const BUBBLE_WIDTH = 320;
/** Below this much room under the target the bubble goes above it. */
export const ROOM_BELOW = 150;
export const SCROLL_MARGIN = 12;
export const SCROLL_OFFSET = 20;

export interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

export interface BubblePlace {
  /** Set when the bubble sits above its anchor (distance from the window's bottom). */
  bottom?: number;
  top?: number;
  left: number;
}

export function ringBox(target: Box): Box {
  return { top: target.top - RING_GAP, left: target.left - RING_GAP, width: target.width + 2 * RING_GAP, height: target.height + 2 * RING_GAP };
}

/** The bubble under the ring, above it when less than 150 px remain below, or to its left. */
export function placeBubble(target: Box, side: 'below' | 'left', viewport: { width: number; height: number }): BubblePlace {
  const ring = ringBox(target);
  const clampLeft = (left: number) => Math.max(12, Math.min(left, viewport.width - BUBBLE_WIDTH - 12));
  if (side === 'left') {
    return { top: Math.max(12, ring.top + ring.height / 2 - 60), left: clampLeft(ring.left - BUBBLE_WIDTH - 12) };
  }
  const left = clampLeft(ring.left + ring.width / 2 - BUBBLE_WIDTH / 2);
  const below = viewport.height - (target.top + target.height);
  if (below < ROOM_BELOW) return { bottom: viewport.height - ring.top + 10, left };
  return { top: ring.top + ring.height + 10, left };
}

/**
 * How far to scroll the report body so that a target outside its visible part (with 12 px
 * margins) comes to 20 px below the body's top; 0 when it is visible.
 */
export function scrollDelta(target: Box, body: Box): number {
  const visibleTop = body.top + SCROLL_MARGIN;
  const visibleBottom = body.top + body.height - SCROLL_MARGIN;
  if (target.top >= visibleTop && target.top + target.height <= visibleBottom) return 0;
  return target.top - body.top - SCROLL_OFFSET;
}
