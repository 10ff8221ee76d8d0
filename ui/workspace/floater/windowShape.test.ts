import { describe, expect, it } from 'vitest';
import { anchorFromWindow, clampAnchor, dockLayout, expandedHeight, formatElapsed, needsResize } from './windowShape';

describe('expanded window height', () => {
  it.each([
    [200, 1, 322],
    [200, 2, 644],
    [100.4, 1.5, 334],
  ])('bubble %f at ratio %f → %i', (scroll, ratio, height) => {
    expect(expandedHeight(scroll, ratio)).toBe(height);
  });

  it.each([
    [400, null, true],
    [400, 393, false],
    [400, 392, true],
    [400, 408, true],
    [400, 407, false],
  ])('%i after %j → %j', (height, last, resize) => {
    expect(needsResize(height, last)).toBe(resize);
  });
});

describe('report dock', () => {
  it('is 520 px wide and at most 560 px high on a large window, centred on the anchor', () => {
    const layout = dockLayout(1920, 1080, { x: 960, y: 540 });
    expect(layout.panelWidth).toBe(520);
    expect(layout.panelHeight).toBe(560);
    expect(layout.height).toBe(560 + 10 + 52);
    expect(layout.left).toBe(960 - 260);
    expect(layout.top).toBe(540 - 311);
  });

  it('is 92 % wide and 64 % high on a small window', () => {
    const layout = dockLayout(400, 500, { x: 200, y: 250 });
    expect(layout.panelWidth).toBeCloseTo(368);
    expect(layout.panelHeight).toBeCloseTo(320);
  });

  it('stays 8 px inside the window when the anchor is near an edge', () => {
    const layout = dockLayout(1920, 1080, { x: 10, y: 1075 });
    expect(layout.left).toBe(8);
    expect(layout.top).toBe(1080 - 8 - layout.height);
    expect(clampAnchor({ x: -500, y: 5000 }, 1920, 1080)).toEqual({ x: 8 + 260, y: 1080 - 8 - layout.height / 2 });
  });

  it('opens where the pill was: the window centre relative to its monitor, in logical pixels', () => {
    expect(
      anchorFromWindow({ outer: { x: 2420, y: 1900, width: 660, height: 256 }, monitor: { x: 1920, y: 0 }, scale: 2 }),
    ).toEqual({ x: (2420 + 330 - 1920) / 2, y: (1900 + 128) / 2 });
  });
});

describe('elapsed time', () => {
  it.each([
    [0, '00:00'],
    [59, '00:59'],
    [61, '01:01'],
    [3599.9, '59:59'],
  ])('%f s → %s', (seconds, text) => {
    expect(formatElapsed(seconds)).toBe(text);
  });
});
