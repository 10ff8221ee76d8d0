import { describe, expect, it } from 'vitest';
import {
  barPercent,
  barScale,
  fidelityTone,
  formatCount,
  formatIst,
  formatIstHour,
  formatNumber,
  formatWeek,
  heatColor,
  heatOpacity,
  heatTooltip,
  hoursEstimate,
  minutesSaved,
  nextSort,
  sectionBars,
  similarityTone,
  sortRows,
  tierLabel,
  topVerdicts,
  verdictLabel,
  visibleImpactRows,
} from './insightsFormat';

describe('numbers', () => {
  it.each([
    [12.345, 1, '', '12.3'],
    [12.35, 0, '%', '12%'],
    [0, 2, '', '0.00'],
    [null, 1, '%', '—'],
    [undefined, 1, '', '—'],
    [Number.NaN, 1, '', '—'],
    [Number.POSITIVE_INFINITY, 1, '', '—'],
  ])('%s with %i decimals and "%s" reads %s', (value, decimals, suffix, text) => {
    expect(formatNumber(value, decimals, suffix)).toBe(text);
  });

  it.each([
    [1234567, '12,34,567'],
    [0, '0'],
    [null, '—'],
  ])('the count %s reads %s in the Indian grouping', (value, text) => {
    expect(formatCount(value)).toBe(text);
  });
});

describe('IST times', () => {
  it.each([
    // 09:00 UTC is 14:30 in India, on the same day.
    ['2026-12-16T09:00:00Z', /^16 Dec(,)? 02:30 pm$/i],
    // A time without a zone is UTC: 20:00 UTC is already the next day in India.
    ['2026-12-16T20:00:00', /^17 Dec(,)? 01:30 am$/i],
    ['2026-12-16T20:00:00+05:30', /^16 Dec(,)? 08:00 pm$/i],
  ])('%s reads as %s', (value, pattern) => {
    expect(formatIst(value)).toMatch(pattern);
  });

  it.each([
    [null, '—'],
    ['', '—'],
    ['not a time', 'not a time'],
  ])('%j reads %s', (value, text) => {
    expect(formatIst(value)).toBe(text);
    expect(formatWeek(value)).toBe(text);
  });

  it('gives hours as two IST digits and weeks as day and month', () => {
    expect(formatIstHour('2026-12-16T00:00:00Z')).toBe('05');
    expect(formatIstHour('2026-12-16T18:30:00Z')).toBe('00');
    // A week that starts at Monday 00:00 IST is written as the Sunday 18:30 UTC before it.
    expect(formatWeek('2026-12-13T18:30:00.000Z')).toBe('14 Dec');
  });
});

describe('sorting', () => {
  const rows = [
    { name: 'b', n: 3 },
    { name: null, n: null },
    { name: 'a', n: 10 },
    { name: 'C', n: 2 },
    { name: '', n: Number.NaN },
  ];
  const names = (list: typeof rows) => list.map((r) => r.name);

  it.each([
    ['asc', [2, 3, 10, null, Number.NaN]],
    ['desc', [10, 3, 2, null, Number.NaN]],
  ] as const)('numbers %s compare as numbers and keep missing ones last', (direction, expected) => {
    expect(sortRows(rows, (r) => r.n, direction).map((r) => r.n)).toEqual(expected);
  });

  it.each([
    ['asc', ['a', 'b', 'C', null, '']],
    ['desc', ['C', 'b', 'a', null, '']],
  ] as const)('texts %s compare without regard to case and keep missing ones last', (direction, expected) => {
    expect(names(sortRows(rows, (r) => r.name, direction))).toEqual(expected);
  });

  it('leaves the given rows alone', () => {
    const before = names(rows);
    sortRows(rows, (r) => r.n, 'asc');
    expect(names(rows)).toEqual(before);
  });

  it.each([
    [{ key: 'reviews', direction: 'desc' }, 'reviews', { key: 'reviews', direction: 'asc' }],
    [{ key: 'reviews', direction: 'asc' }, 'reviews', { key: 'reviews', direction: 'desc' }],
    [{ key: 'reviews', direction: 'asc' }, 'email', { key: 'email', direction: 'desc' }],
  ] as const)('from %j a click on %s gives %j', (current, key, next) => {
    expect(nextSort(current, key)).toEqual(next);
  });
});

describe('bars', () => {
  it.each([
    [[3, 9, 1], 0, 9],
    [[0, 0], 1, 1],
    [[], 1, 1],
    [[0.5], 1, 1],
  ])('the scale of %j with floor %i is %i', (counts, floor, scale) => {
    expect(barScale(counts, floor)).toBe(scale);
  });

  it.each([
    [9, 9, 100],
    [3, 12, 25],
    [5, 0, 0],
    [-1, 4, 0],
  ])('%i of %i is %i%%', (count, scale, pct) => {
    expect(barPercent(count, scale)).toBe(pct);
  });
});

describe('heat map', () => {
  it.each([
    [5, 5, 1],
    [1, 1, 1],
    [0, 5, 0],
    // ln 2 / ln 11 of the range above the floor.
    [1, 10, 0.15 + (0.85 * Math.log(2)) / Math.log(11)],
    [3, 0, 0],
  ])('a cell of %i in a map with maximum %i has opacity %f', (n, max, opacity) => {
    expect(heatOpacity(n, max)).toBeCloseTo(opacity, 10);
  });

  it('draws an empty cell transparent and a full one in indigo', () => {
    expect(heatColor(0, 4)).toBe('transparent');
    expect(heatColor(4, 4)).toBe('rgba(99, 102, 241, 1.000)');
  });

  it.each([
    ['Tue', 9, 1, 'Tue 09:00 IST — 1 review'],
    ['Sun', 23, 4, 'Sun 23:00 IST — 4 reviews'],
    ['Mon', 0, 0, 'Mon 00:00 IST — 0 reviews'],
  ])('%s at %i with %i reads "%s"', (day, hour, n, text) => {
    expect(heatTooltip(day, hour, n)).toBe(text);
  });
});

describe('minutes saved', () => {
  it.each([
    [2.345, '−2.3', 'green'],
    [-1, '+1.0', 'red'],
    [0, '+0.0', 'muted'],
    [null, '—', 'muted'],
  ])('%s is shown as %s in %s', (value, text, tone) => {
    expect(minutesSaved(value)).toEqual({ text, tone });
  });

  it.each([
    [3.46, '+3.5h (est)'],
    [0, '+0.0h (est)'],
    [-2, '-2.0h (est)'],
    [null, ''],
  ])('an estimate of %s hours reads "%s"', (hours, text) => {
    expect(hoursEstimate(hours)).toBe(text);
  });
});

describe('colours by threshold', () => {
  it.each([
    [85, 'green'],
    [84.9, 'lime'],
    [60, 'lime'],
    [30, 'amber'],
    [29.9, 'red'],
    [null, 'muted'],
  ])('fidelity %s is %s', (pct, tone) => {
    expect(fidelityTone(pct)).toBe(tone);
  });

  it.each([
    [97, 'green'],
    [96.9, 'lime'],
    [85, 'lime'],
    [60, 'amber'],
    [30, 'orange'],
    [29, 'red'],
  ])('similarity %s is %s', (pct, tone) => {
    expect(similarityTone(pct)).toBe(tone);
  });
});

describe('labels', () => {
  it.each([
    ['near_identical', 'Submitted as-is'],
    ['minor_edits', 'Minor edits'],
    ['moderate_edits', 'Moderate edits'],
    ['heavy_edits', 'Heavy edits'],
    ['rewritten', 'Rewritten'],
    ['something_new', 'Rewritten'],
    ['toString', 'Rewritten'],
    [null, 'Rewritten'],
  ])('the verdict %s is labelled %s', (verdict, label) => {
    expect(verdictLabel(verdict)).toBe(label);
  });

  it('names the two largest verdicts with their first underscore as a space', () => {
    expect(topVerdicts({ minor_edits: 4, near_identical: 12, heavy_edits: 1, moderate_edits_x: 2 })).toBe('near identical:12 · minor edits:4');
    expect(topVerdicts({})).toBe('');
  });

  it.each([
    ['tier1_patient_id', 'tier1 (patient ID)'],
    ['tier2_time_window', 'tier2 (time window)'],
    [null, '—'],
  ])('the tier %s reads %s', (tier, label) => {
    expect(tierLabel(tier)).toBe(label);
  });
});

describe('low-sample users', () => {
  const users = [
    { email: 'a', bridged_count: 4 },
    { email: 'b', bridged_count: 5 },
    { email: 'c', bridged_count: 0 },
  ];
  it('hides users under five bridged reviews only when asked', () => {
    expect(visibleImpactRows(users, true).map((u) => u.email)).toEqual(['b']);
    expect(visibleImpactRows(users, false).map((u) => u.email)).toEqual(['a', 'b', 'c']);
  });
});

describe('section fidelity bars', () => {
  it('keeps sections that occur, most frequent first, with coverage only when some reviews lack them', () => {
    const bars = sectionBars(
      {
        IMPRESSION: { n: 3, avg_similarity_pct: 71.4 },
        FINDINGS: { n: 4, avg_similarity_pct: 92 },
        ADVICE: { n: 0, avg_similarity_pct: null },
        HISTORY: { n: 1, avg_similarity_pct: null },
      },
      4,
    );
    expect(bars.map((b) => [b.name, b.n, b.pct, b.coverage])).toEqual([
      ['FINDINGS', 4, 92, null],
      ['IMPRESSION', 3, 71.4, 75],
      ['HISTORY', 1, 0, 25],
    ]);
    expect(bars[1].tooltip).toBe('Found in 3 of 4 reviews (75% coverage)');
  });
});
