import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHost } from '../../core/host';
import { installMockShell, type MockShell } from '../../core/host/mockHost';
import { dictationLog, DictationMetricsTracker, RenderRateCounter, type MetricLabel } from './dictationLog';

let shell: MockShell;

beforeEach(() => {
  vi.useFakeTimers();
  shell = installMockShell(() => null);
  setHost(null);
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
  vi.useRealTimers();
});

function metricsAt(clock: { t: number }) {
  const recorded: Array<[MetricLabel, number]> = [];
  const lines: string[] = [];
  const metrics = new DictationMetricsTracker({
    now: () => clock.t,
    record: (metric, ms) => recorded.push([metric, ms]),
    log: (line) => lines.push(line),
  });
  return { metrics, recorded, lines };
}

describe('dictationLog', () => {
  it('writes the tagged line, timed from the last press, to the console and the terminal', async () => {
    const clock = { t: 1000 };
    const { metrics } = metricsAt(clock);
    vi.spyOn(performance, 'now').mockReturnValue(1000);
    metrics.pressStart();
    vi.mocked(performance.now).mockReturnValue(1042.6);
    dictationLog('start', '🧊 COLD START begin');
    dictationLog('stop', 'done', { code: 1000 });
    dictationLog('connect', 'failed', 'socket closed');
    expect(console.log).toHaveBeenCalledWith('[DICT:start] +43ms  🧊 COLD START begin');
    expect(console.log).toHaveBeenCalledWith('[DICT:stop] +43ms  done', { code: 1000 });
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.calls.filter((c) => c.cmd === 'log_to_terminal').map((c) => c.args.message)).toEqual([
      '[DICT:start] +43ms  🧊 COLD START begin',
      '[DICT:stop] +43ms  done {"code":1000}',
      '[DICT:connect] +43ms  failed socket closed',
    ]);
  });

  it('keeps logging to the console when the shell refuses the line', async () => {
    shell.uninstall();
    setHost(null);
    expect(() => dictationLog('state', 'outside the shell')).not.toThrow();
    await vi.advanceTimersByTimeAsync(0);
    expect(console.log).toHaveBeenCalledWith(expect.stringContaining('outside the shell'));
  });
});

describe('DictationMetrics', () => {
  it('reports each latency from its mark as a usage event and a line', () => {
    const clock = { t: 100 };
    const { metrics, recorded, lines } = metricsAt(clock);
    metrics.pressStart();
    clock.t = 180.4;
    metrics.socketOpen();
    clock.t = 400;
    metrics.firstInterim();
    metrics.firstInterim();
    clock.t = 900;
    metrics.firstFinal();
    clock.t = 950;
    metrics.firstFinal();
    metrics.stopStart();
    clock.t = 1012;
    metrics.tornDown();
    expect(recorded).toEqual([
      ['press→socket-open', 80],
      ['press→first-interim', 300],
      ['press→first-final', 800],
      ['stop→torn-down', 62],
    ]);
    expect(lines).toContain('[dictation-metrics] press→first-final: +800ms');
    expect(lines[0]).toBe('[dictation-metrics] ▶ press');
  });

  it('reports the first final again after a new press', () => {
    const clock = { t: 0 };
    const { metrics, recorded } = metricsAt(clock);
    metrics.pressStart();
    metrics.firstFinal();
    clock.t = 50;
    metrics.pressStart();
    clock.t = 70;
    metrics.firstFinal();
    expect(recorded).toEqual([
      ['press→first-final', 0],
      ['press→first-final', 20],
    ]);
  });

  it('reports nothing without its mark', () => {
    const { metrics, recorded, lines } = metricsAt({ t: 5 });
    metrics.tornDown();
    metrics.socketOpen();
    metrics.firstFinal();
    expect(recorded).toEqual([]);
    expect(lines).toEqual([]);
  });

  it('records the usage event "dictation_timing" in phase "stt" by default', async () => {
    const { eventTracker } = await import('../../core/events/eventTracker');
    const enqueue = vi.spyOn(eventTracker, 'enqueueRaw').mockImplementation(() => undefined);
    const metrics = new DictationMetricsTracker({ now: () => 10, log: () => undefined });
    metrics.stopStart();
    metrics.tornDown();
    expect(enqueue).toHaveBeenCalledWith('dictation_timing', 'stt', { metric: 'stop→torn-down', ms: 0 });
  });

  it('tells its listeners each mark and interval after the usage event, past a failing listener', () => {
    const clock = { t: 100 };
    const { metrics, recorded } = metricsAt(clock);
    const heard: unknown[] = [];
    metrics.subscribe(() => {
      throw new Error('listener broke');
    });
    const off = metrics.subscribe((event) => heard.push(event));
    metrics.pressStart();
    clock.t = 350;
    metrics.socketOpen();
    metrics.stopStart();
    metrics.tornDown();
    expect(recorded).toEqual([
      ['press→socket-open', 250],
      ['stop→torn-down', 0],
    ]);
    expect(heard).toEqual([
      { type: 'press' },
      { type: 'figure', metric: 'press→socket-open', ms: 250 },
      { type: 'stop' },
      { type: 'figure', metric: 'stop→torn-down', ms: 0 },
    ]);
    off();
    metrics.pressStart();
    expect(heard).toHaveLength(4);
  });
});

describe('RenderRateCounter', () => {
  it('logs the renders of each second when there were any', () => {
    const log = vi.fn();
    const counter = new RenderRateCounter('FloaterPage', log);
    counter.count();
    counter.count();
    vi.advanceTimersByTime(1000);
    vi.advanceTimersByTime(1000);
    counter.count();
    vi.advanceTimersByTime(1000);
    counter.stop();
    counter.count();
    vi.advanceTimersByTime(1000);
    expect(log.mock.calls).toEqual([
      ['render', 'FloaterPage renders/sec: 2'],
      ['render', 'FloaterPage renders/sec: 1'],
    ]);
  });
});
