import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DictationMetricsTracker } from '../vendor/dictationLog';
import type { LatencyEntry } from './latencyLog';
import { LatencyRecorder } from './latencyRecorder';

let clock: { t: number };
let stored: LatencyEntry[];
let writes: number;
let metrics: DictationMetricsTracker;
let recorder: LatencyRecorder;

beforeEach(() => {
  clock = { t: 10_000 };
  stored = [];
  writes = 0;
  let ids = 0;
  recorder = new LatencyRecorder({
    readLog: () => stored,
    writeLog: (entries) => {
      writes += 1;
      stored = [...entries];
    },
    now: () => clock.t,
    wallClock: () => 1_700_000_000_000 + clock.t,
    newId: () => `d${++ids}`,
  });
  metrics = new DictationMetricsTracker({ now: () => clock.t, record: () => undefined, log: () => undefined });
  metrics.subscribe(recorder.observe);
});

const at = (t: number) => {
  clock.t = t;
};

describe('LatencyRecorder', () => {
  it('writes one entry per dictation at its stop, with the figures measured so far', () => {
    at(10_000);
    metrics.pressStart();
    recorder.noteStart('cold');
    at(10_640);
    metrics.socketOpen();
    at(11_200);
    metrics.firstInterim();
    expect(stored).toEqual([]);
    at(13_000);
    metrics.firstFinal();
    metrics.stopStart();
    expect(stored).toEqual([{ id: 'd1', at: 1_700_000_010_000, start: 'cold', ms: { socketOpen: 640, firstInterim: 1200, firstFinal: 3000 } }]);
  });

  it('amends the written entry with the teardown that follows the stop', () => {
    metrics.pressStart();
    recorder.noteStart('cold');
    at(12_000);
    metrics.stopStart();
    at(12_045);
    metrics.tornDown();
    expect(stored).toHaveLength(1);
    expect(stored[0].ms).toEqual({ tornDown: 45 });
  });

  it('leaves out a connection opened after the stop (a prewarm for the next press)', () => {
    metrics.pressStart();
    recorder.noteStart('warm');
    at(10_300);
    metrics.firstInterim();
    metrics.stopStart();
    at(50_000);
    metrics.socketOpen();
    expect(stored).toEqual([expect.objectContaining({ start: 'warm', ms: { firstInterim: 300 } })]);
  });

  it('ends a dictation torn down without a stop of its own, without the stale teardown time', () => {
    // The first dictation leaves a stop mark behind; the second ends without one (a generation stops it).
    metrics.pressStart();
    metrics.stopStart();
    at(20_000);
    metrics.pressStart();
    recorder.noteStart('cold');
    at(20_500);
    metrics.socketOpen();
    at(30_000);
    metrics.tornDown();
    expect(stored.map((e) => [e.id, e.ms])).toEqual([
      ['d1', {}],
      ['d2', { socketOpen: 500 }],
    ]);
  });

  it('counts an unstopped dictation that measured something when the next press comes', () => {
    metrics.pressStart();
    at(10_700);
    metrics.socketOpen();
    at(20_000);
    metrics.pressStart();
    expect(stored.map((e) => e.id)).toEqual(['d1']);
  });

  it('times the Option-key start from the tap to the recording shown', () => {
    recorder.hotKeyTap();
    at(10_004);
    metrics.pressStart();
    recorder.noteStart('warm');
    at(10_090);
    recorder.recordingShown();
    at(10_500);
    recorder.recordingShown();
    metrics.stopStart();
    expect(stored[0].ms).toEqual({ hotKey: 90 });
  });

  it.each([
    ['a press without a tap', false, 0],
    ['a tap long before the press', true, 5000],
  ])('has no Option-key figure for %s', (_name, tapped, gap) => {
    if (tapped) recorder.hotKeyTap();
    at(10_000 + gap);
    metrics.pressStart();
    at(10_000 + gap + 80);
    recorder.recordingShown();
    metrics.stopStart();
    expect(stored[0].ms).toEqual({});
  });

  it('takes no figures before the first press and writes nothing twice for a repeated stop', () => {
    metrics.socketOpen();
    metrics.tornDown();
    expect(stored).toEqual([]);
    metrics.pressStart();
    metrics.stopStart();
    metrics.stopStart();
    expect(writes).toBe(1);
  });

  it('keeps dictating when the log cannot be written', () => {
    const failing = new LatencyRecorder({
      readLog: () => {
        throw new Error('storage refused');
      },
      writeLog: vi.fn(),
      now: () => clock.t,
      wallClock: () => clock.t,
      newId: () => 'x',
    });
    failing.observe({ type: 'press' });
    expect(() => failing.observe({ type: 'stop' })).not.toThrow();
  });
});
