import { describe, expect, it } from 'vitest';
import { placeDetail, placePopover } from './flagPopover';

describe('placePopover', () => {
  it.each([
    // panel left, panel right, window width: side and left edge
    ['more room on the right', 100, 620, 1400, 'right', 632],
    ['equal room on both sides', 400, 1000, 1400, 'right', 1012],
    ['more room on the left', 800, 1300, 1400, 'left', 488],
    ['ample room on the right although the left has more', 1000, 1500, 2200, 'right', 1512],
    ['little room on the left keeps 12 px from the edge', 150, 700, 800, 'left', 12],
  ])('%s', (_name, panelLeft, panelRight, width, side, left) => {
    const placement = placePopover(panelLeft, panelRight, 300, width, 900);
    expect([placement.side, placement.left]).toEqual([side, left]);
  });

  it.each([
    ['a line near the top', 4, 12, 876],
    ['a line in the middle', 300, 300, 588],
    ['a line near the bottom', 880, 700, 188],
  ])('keeps the top between 12 px and 200 px above the bottom: %s', (_name, lineTop, top, maxHeight) => {
    expect(placePopover(100, 600, lineTop, 1400, 900)).toMatchObject({ top, maxHeight });
  });

  it('is at least 160 px high in a low window', () => {
    expect(placePopover(100, 600, 100, 1400, 150).maxHeight).toBe(160);
  });
});

describe('placeDetail', () => {
  it.each([
    ['beside a right-hand pop-over', { side: 'right' as const, left: 632 }, 1400, 942],
    ['switched left when it would leave the window', { side: 'right' as const, left: 900 }, 1400, 560],
    ['beside a left-hand pop-over', { side: 'left' as const, left: 488 }, 1400, 148],
    ['switched right when it would leave the window', { side: 'left' as const, left: 100 }, 1400, 410],
  ])('%s', (_name, popover, width, left) => {
    expect(placeDetail({ ...popover, top: 100, maxHeight: 400 }, 300, width, 900)).toEqual({ left, top: 300 });
  });

  it('keeps the top between 12 px and 220 px above the bottom', () => {
    expect(placeDetail({ side: 'right', left: 600, top: 0, maxHeight: 400 }, 850, 1600, 900).top).toBe(680);
  });
});
