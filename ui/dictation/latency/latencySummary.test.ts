import { describe, expect, it } from 'vitest';
import type { FigureKey, LatencyEntry } from './latencyLog';
import { formatDuration, nearestRank, summarizeLatency } from './latencySummary';

let serial = 0;
function entry(ms: Partial<Record<FigureKey, number>>, start: LatencyEntry['start'] = 'cold', at = 1_700_000_000_000 + serial): LatencyEntry {
  serial += 1;
  return { id: `e${serial}`, at, start, ms };
}

const figure = (entries: LatencyEntry[], key: FigureKey) => summarizeLatency(entries).figures.find((f) => f.key === key)!;

describe('nearestRank', () => {
  it.each([
    ['no values', [], 50, null],
    ['one value is every percentile', [700], 95, 700],
    ['odd count median is the middle', [30, 10, 20], 50, 20],
    ['even count median is the lower middle', [40, 10, 30, 20], 50, 20],
    ['p95 of 19 values is the largest', Array.from({ length: 19 }, (_, i) => i + 1), 95, 19],
    ['p95 of 20 values is the 19th', Array.from({ length: 20 }, (_, i) => i + 1), 95, 19],
    ['p95 of 21 values is the 20th (rank ceil(19.95) = 20)', Array.from({ length: 21 }, (_, i) => i + 1), 95, 20],
    ['p95 of 50 values is the 48th', Array.from({ length: 50 }, (_, i) => 50 - i), 95, 48],
    ['p0 falls back to the smallest', [5, 3, 9], 0, 3],
    ['p100 is the largest', [5, 3, 9], 100, 9],
  ])('%s', (_name, values, percentile, expected) => {
    expect(nearestRank(values, percentile)).toBe(expected);
  });

  it('does not reorder the values it is given', () => {
    const values = [3, 1, 2];
    nearestRank(values, 50);
    expect(values).toEqual([3, 1, 2]);
  });
});

describe('formatDuration', () => {
  it.each([
    [0, '0 ms'],
    [640, '640 ms'],
    [999, '999 ms'],
    [1000, '1.0 s'],
    [1449, '1.4 s'],
    [1450, '1.5 s'],
    [12_345, '12.3 s'],
  ])('%i ms reads "%s"', (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });
});

describe('summarizeLatency', () => {
  it('of an empty log has no figures, starts or lines', () => {
    const summary = summarizeLatency([]);
    expect(summary.count).toBe(0);
    expect(summary.figures.every((f) => f.count === 0 && f.median === null && f.p95 === null)).toBe(true);
    expect(summary.lastCold).toBeNull();
    expect(summary.lastWarm).toBeNull();
    expect(summary.slowLines).toEqual([]);
  });

  it('of one dictation gives its own figures as median and 95th percentile', () => {
    const summary = summarizeLatency([entry({ socketOpen: 420, firstInterim: 900, firstFinal: 2100, tornDown: 35 })]);
    expect(summary.figures.map((f) => [f.key, f.count, f.median, f.p95])).toEqual([
      ['socketOpen', 1, 420, 420],
      ['firstInterim', 1, 900, 900],
      ['firstFinal', 1, 2100, 2100],
      ['tornDown', 1, 35, 35],
      ['hotKey', 0, null, null],
    ]);
  });

  it('counts each figure over the dictations that measured it only', () => {
    // A warm start opens no connection and a warm pause tears nothing down.
    const entries = [
      entry({ socketOpen: 800, firstInterim: 1200, tornDown: 40 }, 'cold'),
      entry({ firstInterim: 300 }, 'warm'),
      entry({ firstInterim: 500, firstFinal: 1800 }, 'warm'),
    ];
    expect(figure(entries, 'socketOpen')).toMatchObject({ count: 1, median: 800, p95: 800 });
    expect(figure(entries, 'firstInterim')).toMatchObject({ count: 3, median: 500, p95: 1200 });
    expect(figure(entries, 'firstFinal')).toMatchObject({ count: 1, median: 1800 });
    expect(figure(entries, 'tornDown')).toMatchObject({ count: 1, median: 40 });
    expect(summarizeLatency(entries).count).toBe(3);
  });

  it('names the last cold and the last warm start with their connection and first words', () => {
    const entries = [
      entry({ socketOpen: 900, firstInterim: 1500 }, 'cold', 1000),
      entry({ firstInterim: 400 }, 'warm', 2000),
      entry({ socketOpen: 700 }, 'cold', 3000),
      entry({ firstInterim: 350 }, null, 4000),
    ];
    const summary = summarizeLatency(entries);
    expect(summary.lastCold).toEqual({ kind: 'cold', at: 3000, socketOpen: 700, firstInterim: null });
    expect(summary.lastWarm).toEqual({ kind: 'warm', at: 2000, socketOpen: null, firstInterim: 400 });
  });

  it.each([
    ['connection at the threshold is not slow', [{ socketOpen: 1000 }], []],
    ['connection just above the threshold', [{ socketOpen: 1001 }], ['Starting dictation took 1.0 s: the speech service was slow to answer']],
    ['a slow connection', [{ socketOpen: 1400 }], ['Starting dictation took 1.4 s: the speech service was slow to answer']],
    ['first words at the threshold', [{ firstInterim: 2500 }], []],
    [
      'first words above the threshold',
      [{ firstInterim: 2600 }],
      ['The first words took 2.6 s: the speech service was slow to send back text (or the dictation began with a pause)'],
    ],
    ['first phrase at the threshold', [{ firstFinal: 6000 }], []],
    [
      'first phrase above the threshold',
      [{ firstFinal: 6001 }],
      ['The first finished phrase took 6.0 s: the speech service was slow to confirm the words (or the first phrase was long)'],
    ],
    ['stop at the threshold', [{ tornDown: 1000 }], []],
    ['a slow stop', [{ tornDown: 1200 }], ['Stopping dictation took 1.2 s: closing the connection to the speech service was slow']],
    ['Option keys at the threshold', [{ hotKey: 500 }], []],
    ['slow Option keys', [{ hotKey: 800 }], ['Starting with the Option keys took 800 ms: this computer was busy and slow to react']],
    [
      'a slow connection and slow Option keys each have their line',
      [{ socketOpen: 1500, hotKey: 600 }],
      ['Starting dictation took 1.5 s: the speech service was slow to answer', 'Starting with the Option keys took 600 ms: this computer was busy and slow to react'],
    ],
    [
      'a fine latest dictation over a slow median says what is usual',
      [{ socketOpen: 1800 }, { socketOpen: 1600 }, { socketOpen: 400 }],
      ['Starting dictation usually takes 1.6 s: the speech service was slow to answer'],
    ],
    ['a slow dictation long ago under a fine median says nothing', [{ socketOpen: 3000 }, { socketOpen: 400 }, { socketOpen: 500 }], []],
    [
      'two slow steps give two lines in step order',
      [{ socketOpen: 1100, tornDown: 2000 }],
      ['Starting dictation took 1.1 s: the speech service was slow to answer', 'Stopping dictation took 2.0 s: closing the connection to the speech service was slow'],
    ],
  ])('slow lines: %s', (_name, figures, lines) => {
    expect(summarizeLatency(figures.map((ms) => entry(ms))).slowLines).toEqual(lines);
  });
});
