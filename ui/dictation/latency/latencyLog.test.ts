import { describe, expect, it } from 'vitest';
import { LATENCY_LOG_LIMIT, parseLatencyLog, putEntry, serializeLatencyLog, type LatencyEntry } from './latencyLog';

const entry = (n: number, ms: LatencyEntry['ms'] = { socketOpen: n }): LatencyEntry => ({ id: `e${n}`, at: 1000 + n, start: 'cold', ms });

describe('the stored latency log', () => {
  it('reads back what it wrote', () => {
    const entries = [entry(1), { id: 'w', at: 5, start: 'warm' as const, ms: { firstInterim: 300, hotKey: 12 } }, { id: 'n', at: 6, start: null, ms: {} }];
    expect(parseLatencyLog(serializeLatencyLog(entries))).toEqual(entries);
  });

  it.each([
    ['nothing stored', null],
    ['an empty value', ''],
    ['text that is not JSON', '{"version":1,"entries":['],
    ['another version', JSON.stringify({ version: 2, entries: [entry(1)] })],
    ['a bare array', JSON.stringify([entry(1)])],
    ['entries that are not a list', JSON.stringify({ version: 1, entries: { 0: entry(1) } })],
    ['a number', '42'],
    ['null', 'null'],
  ])('reads %s as an empty log', (_name, raw) => {
    expect(parseLatencyLog(raw)).toEqual([]);
  });

  it.each([
    ['no id', { at: 1, start: 'cold', ms: {} }],
    ['a text time', { id: 'x', at: '1', start: 'cold', ms: {} }],
    ['an unknown start', { id: 'x', at: 1, start: 'tepid', ms: {} }],
    ['a negative figure', { id: 'x', at: 1, start: 'cold', ms: { socketOpen: -5 } }],
    ['a text figure', { id: 'x', at: 1, start: 'cold', ms: { tornDown: '40' } }],
    ['no figures object', { id: 'x', at: 1, start: 'cold' }],
    ['not an object', 'entry'],
  ])('drops an entry with %s and keeps the rest', (_name, bad) => {
    const raw = JSON.stringify({ version: 1, entries: [entry(1), bad, entry(2)] });
    expect(parseLatencyLog(raw).map((e) => e.id)).toEqual(['e1', 'e2']);
  });

  it('ignores figures it does not know and rounds the ones it does', () => {
    const raw = JSON.stringify({ version: 1, entries: [{ id: 'x', at: 1, start: 'warm', ms: { firstInterim: 300.6, gpuWarmup: 9 } }] });
    expect(parseLatencyLog(raw)).toEqual([{ id: 'x', at: 1, start: 'warm', ms: { firstInterim: 301 } }]);
  });

  it('keeps the newest entries when more than the limit are stored', () => {
    const many = Array.from({ length: LATENCY_LOG_LIMIT + 7 }, (_, i) => entry(i));
    const raw = JSON.stringify({ version: 1, entries: many });
    const read = parseLatencyLog(raw);
    expect(read).toHaveLength(LATENCY_LOG_LIMIT);
    expect(read[0].id).toBe('e7');
    expect(read[read.length - 1].id).toBe(`e${LATENCY_LOG_LIMIT + 6}`);
  });
});

describe('putEntry', () => {
  it('appends a new entry and drops the oldest past the limit', () => {
    const full = Array.from({ length: LATENCY_LOG_LIMIT }, (_, i) => entry(i));
    const next = putEntry(full, entry(99));
    expect(next).toHaveLength(LATENCY_LOG_LIMIT);
    expect(next[0].id).toBe('e1');
    expect(next[next.length - 1].id).toBe('e99');
  });

  it('replaces an entry with the same id where it stands', () => {
    const next = putEntry([entry(1), entry(2), entry(3)], entry(2, { socketOpen: 2, tornDown: 40 }));
    expect(next.map((e) => e.id)).toEqual(['e1', 'e2', 'e3']);
    expect(next[1].ms).toEqual({ socketOpen: 2, tornDown: 40 });
  });
});
