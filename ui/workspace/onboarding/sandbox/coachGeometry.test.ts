import { describe, expect, it } from 'vitest';
import { placeBubble, ringBox, scrollDelta } from './coachGeometry';

const viewport = { width: 1280, height: 800 };

describe('the walkthrough geometry', () => {
  it('rings the target 7 px around it', () => {
    expect(ringBox({ top: 100, left: 200, width: 50, height: 20 })).toEqual({ top: 93, left: 193, width: 64, height: 34 });
  });

  it.each([
    ['room below: under the ring', { top: 100, left: 400, width: 100, height: 30 }, { top: 147 }],
    ['149 px left below: above the ring', { top: 621, left: 400, width: 100, height: 30 }, { bottom: 800 - 614 + 10 }],
    ['exactly 150 px below: still under it', { top: 620, left: 400, width: 100, height: 30 }, { top: 667 }],
  ])('%s', (_, target, expected) => {
    expect(placeBubble(target, 'below', viewport)).toMatchObject(expected);
  });

  it('keeps the 320 px bubble inside the window and puts a left-side bubble left of the ring', () => {
    expect(placeBubble({ top: 100, left: 1250, width: 20, height: 20 }, 'below', viewport).left).toBe(1280 - 320 - 12);
    expect(placeBubble({ top: 500, left: 900, width: 120, height: 32 }, 'left', viewport).left).toBe(900 - 7 - 320 - 12);
  });

  it.each([
    ['inside the visible part', { top: 150, height: 30 }, 0],
    ['above the 12 px margin', { top: 105, height: 30 }, 105 - 100 - 20],
    ['below the visible part', { top: 480, height: 40 }, 480 - 100 - 20],
  ])('scrolls a target %s to 20 px below the body top', (_, target, delta) => {
    expect(scrollDelta({ ...target, left: 0, width: 10 }, { top: 100, left: 0, width: 600, height: 400 })).toBe(delta);
  });
});
