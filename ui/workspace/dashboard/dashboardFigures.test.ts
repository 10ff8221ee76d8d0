import { describe, expect, it } from 'vitest';
import { SPARK_HEIGHT, SPARK_WIDTH, modalityShares, relativeAge, sparkArea, sparkPoints, weekBadge, weekCaption } from './dashboardFigures';

const NOW = Date.parse('2026-12-16T12:00:00Z');

describe('relative ages', () => {
  it.each([
    ['2026-12-16T11:59:30Z', 'Just now'],
    ['2026-12-16T12:00:30Z', 'Just now'],
    ['2026-12-16T11:59:00Z', '1m ago'],
    ['2026-12-16T11:01:00Z', '59m ago'],
    ['2026-12-16T11:00:00Z', '1h ago'],
    ['2026-12-15T12:00:01Z', '23h ago'],
    ['2026-12-15T12:00:00Z', '1d ago'],
    ['2026-12-06T09:00:00Z', '10d ago'],
    // Without a zone the time is UTC, not local time.
    ['2026-12-16T09:00:00', '3h ago'],
    ['2026-12-16T15:00:00+05:30', '2h ago'],
    ['yesterday', 'Unknown'],
    [null, 'Unknown'],
    ['', 'Unknown'],
  ])('%s reads %s', (value, text) => {
    expect(relativeAge(value, NOW)).toBe(text);
  });
});

describe('the week-over-week badge', () => {
  it.each([
    [12.5, { text: '+12.5%', up: true }, 'compared to the previous 7 days'],
    [0, { text: '+0%', up: true }, 'compared to the previous 7 days'],
    [-20, { text: '-20%', up: false }, 'compared to the previous 7 days'],
    [null, null, 'vs. last 7 days'],
  ])('%s gives %j and "%s"', (pct, badge, caption) => {
    expect(weekBadge(pct)).toEqual(badge);
    expect(weekCaption(pct)).toBe(caption);
  });
});

describe('the modality mix', () => {
  it('shows the first four as delivered, with shares of the sum of all five', () => {
    const shares = modalityShares([
      { modality: 'MRI', count: 2 },
      { modality: 'CT', count: 4 },
      { modality: 'XR', count: 1 },
      { modality: 'PET', count: 1 },
      { modality: 'USG', count: 8 },
    ]);
    expect(shares.map((s) => [s.modality, s.share])).toEqual([
      ['MRI', 13],
      ['CT', 25],
      ['XR', 6],
      ['PET', 6],
    ]);
  });

  it.each([
    ['CT', 0, '#22c55e'],
    ['MRI', 0, '#3b82f6'],
    ['USG', 0, '#a855f7'],
    ['US', 0, '#a855f7'],
    ['XRAY', 0, '#f59e0b'],
    ['XR', 0, '#f59e0b'],
    ['NM', 0, '#ec4899'],
    ['PET', 0, '#06b6d4'],
    ['PET', 3, '#8b5cf6'],
  ])('%s at position %i is drawn in %s', (modality, position, color) => {
    const mix = [...Array.from({ length: position }, () => ({ modality: 'CT', count: 1 })), { modality, count: 1 }];
    expect(modalityShares(mix)[position].color).toBe(color);
  });

  it.each([
    [[]],
    [[{ modality: 'CT', count: 0 }]],
    [[{ modality: 'CT', count: 'many' }]],
  ])('has nothing to show for %j', (mix) => {
    expect(modalityShares(mix)).toEqual([]);
  });
});

describe('the daily trend chart', () => {
  it('spreads the counts over the width, from the smallest to the largest over 40 px, 4 px above the bottom', () => {
    expect(sparkPoints([2, 6, 4])).toEqual([
      [0, SPARK_HEIGHT - 4],
      [SPARK_WIDTH / 2, SPARK_HEIGHT - 44],
      [SPARK_WIDTH, SPARK_HEIGHT - 24],
    ]);
  });

  it('draws a single count as a rise from 0', () => {
    expect(sparkPoints([5])).toEqual([
      [0, SPARK_HEIGHT - 4],
      [SPARK_WIDTH, SPARK_HEIGHT - 44],
    ]);
  });

  it('keeps a flat week at the bottom of its band instead of dividing by zero', () => {
    expect(sparkPoints([3, 3, 3]).map(([, y]) => y)).toEqual([44, 44, 44]);
    expect(sparkPoints([])).toEqual([]);
  });

  it('closes the area along the bottom edge', () => {
    expect(sparkArea([[0, 44], [120, 4]])).toBe(`M0.0,44.0 L120.0,4.0 L120.0,${SPARK_HEIGHT} L0.0,${SPARK_HEIGHT} Z`);
  });
});
