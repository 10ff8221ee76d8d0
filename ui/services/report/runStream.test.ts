import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../../core/api';
import { setHost } from '../../core/host';
import { MockRejection, installMockShell, type MockShell } from '../../core/host/mockHost';
import { reportService } from './reportService';
import { ENDED_UNEXPECTEDLY, TIMED_OUT } from './runStream';
import type { StreamCallbacks, StreamEnding } from './types';

/** One `stream_sse_request` the page made, played by the test as the shell would. */
interface StreamCall {
  args: Record<string, unknown>;
  send(payload: unknown): void;
  finish(): void;
  fail(message: string): void;
}

let shell: MockShell;
let calls: StreamCall[];

beforeEach(() => {
  calls = [];
  shell = installMockShell((cmd, args) => {
    if (cmd !== 'stream_sse_request') throw new MockRejection(`command ${cmd} not found`);
    return new Promise((resolve, reject) => {
      const marker = args.onEvent as { __channel: number; page: string };
      let index = 0;
      calls.push({
        args,
        send: (payload) => shell.deliver({ kind: 'channel', page: marker.page, id: marker.__channel, index: index++, payload }),
        finish: () => resolve(null),
        fail: (message) => reject(new MockRejection(message)),
      });
    });
  });
  setHost(null);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
  vi.useRealTimers();
});

/** Lets the page's promise chain run (token, bridge) without moving any clock. */
async function settle(): Promise<void> {
  for (let i = 0; i < 30; i += 1) await Promise.resolve();
}

async function nextCall(): Promise<StreamCall> {
  const before = calls.length;
  for (let i = 0; i < 100 && calls.length === before; i += 1) await Promise.resolve();
  if (calls.length === before) throw new Error('the page made no streaming request');
  return calls[calls.length - 1];
}

type Logged = [name: string, ...args: unknown[]];

function recorder(overrides: Partial<StreamCallbacks> = {}) {
  const log: Logged[] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      log.push([name, ...args]);
    };
  const callbacks: StreamCallbacks = {
    onReportId: record('onReportId'),
    onNodeComplete: record('onNodeComplete'),
    onToken: record('onToken'),
    onInterrupt: record('onInterrupt'),
    onDone: record('onDone'),
    onError: record('onError'),
    ...overrides,
  };
  return { log, callbacks };
}

/** Tracks a streaming operation's outcome without awaiting it. */
function track(operation: Promise<StreamEnding>) {
  const outcome: { settled: boolean; ending?: StreamEnding; error?: unknown } = { settled: false };
  operation.then(
    (ending) => Object.assign(outcome, { settled: true, ending }),
    (error: unknown) => Object.assign(outcome, { settled: true, error }),
  );
  return outcome;
}

const node = (name: string) => ({ event: 'node_complete', node: name, data: {} });
const GENERATE = '/api/v3/report-generation/generate-report-stream';

describe('streaming requests', () => {
  it.each<[string, () => Promise<StreamEnding>, string, Record<string, unknown>]>([
    [
      'generateReportStream',
      () => reportService.generateReportStream('Liver is normal.', 'uid-1', recorder().callbacks),
      GENERATE,
      { transcript_text: 'Liver is normal.', report_id: 0, user_id: 'uid-1' },
    ],
    [
      'resumeAgeGenderStudyStream',
      () => reportService.resumeAgeGenderStudyStream(41, 'Patient is male. Study: CT Abdomen. Liver is normal.', recorder().callbacks),
      '/api/v3/report-generation/resume-age-gender-study-stream',
      { report_id: 41, updated_transcript: 'Patient is male. Study: CT Abdomen. Liver is normal.' },
    ],
    [
      'resumeTemplateSelectionStream',
      () => reportService.resumeTemplateSelectionStream(41, -1, recorder().callbacks),
      '/api/v3/report-generation/resume-template-selection-stream',
      { report_id: 41, selected_template_id: -1 },
    ],
    [
      'surgicalRegenerateStream',
      () => reportService.surgicalRegenerateStream('remove the liver line', 41, 'uid-1', recorder().callbacks),
      '/api/v3/report-regeneration/surgical-regenerate-stream',
      { user_input: 'remove the liver line', report_id: 41, user_id: 'uid-1' },
    ],
    [
      'fullRegenerateStream',
      () => reportService.fullRegenerateStream(41, 'uid-1', 3, recorder().callbacks),
      '/api/v3/report-regeneration/full-regenerate-stream',
      { report_id: 41, user_id: 'uid-1', template_id: 3 },
    ],
  ])('%s posts its body as JSON text with the current token', async (_name, start, path, body) => {
    localStorage.setItem('firebase_id_token', 'token-1');
    const outcome = track(start());
    const call = await nextCall();
    expect(call.args.url).toBe(apiClient.getBaseUrl() + path);
    expect(typeof call.args.body).toBe('string');
    expect(JSON.parse(call.args.body as string)).toEqual(body);
    expect(call.args.authToken).toBe('token-1');
    expect(call.args.onEvent).toEqual({ __channel: expect.any(Number), page: expect.any(String) });
    call.send({ event: 'done', data: {} });
    await settle();
    expect(outcome).toEqual({ settled: true, ending: 'done' });
  });

  it('sends a null token when there is none', async () => {
    track(reportService.generateReportStream('x', 'uid-1', recorder().callbacks));
    expect((await nextCall()).args.authToken).toBeNull();
  });

  it('dispatches messages in order to their callbacks and ignores malformed and unknown ones', async () => {
    const { log, callbacks } = recorder();
    const outcome = track(reportService.generateReportStream('x', 'uid-1', callbacks));
    const call = await nextCall();
    call.send({ event: 'report_id', data: { report_id: 41 } });
    call.send({ event: 'report_id', data: { report_id: 'forty-one' } });
    call.send([1, 2]);
    call.send({ event: 'heartbeat', data: {} });
    call.send({ event: 'token', node: 'generator', data: { node: 'generator', content: 'Liver ' } });
    call.send(node('format_and_store'));
    call.send({ event: 'done', data: { report_id: 41 } });
    await settle();
    expect(log).toEqual([
      ['onReportId', 41],
      ['onToken', 'generator', 'Liver '],
      ['onNodeComplete', 'format_and_store', {}],
      ['onDone', { report_id: 41 }],
    ]);
    expect(outcome.ending).toBe('done');
    expect(console.warn).toHaveBeenCalledWith('[SSE] Ignoring malformed event:', expect.any(String), [1, 2]);
  });
});

describe('how a stream ends', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('ends once at "done": what follows is ignored, and so is the end of the request', async () => {
    const { log, callbacks } = recorder();
    const outcome = track(reportService.generateReportStream('x', 'uid-1', callbacks));
    const call = await nextCall();
    call.send(node('routing'));
    call.send({ event: 'done', data: { report_id: 41 } });
    await settle();
    // The operation is over before the request is.
    expect(outcome).toEqual({ settled: true, ending: 'done' });
    call.send({ event: 'done', data: { report_id: 42 } });
    call.send({ event: 'error', data: {}, message: 'late' });
    call.send(node('output'));
    call.finish();
    await settle();
    await vi.advanceTimersByTimeAsync(300_000);
    expect(log).toEqual([
      ['onNodeComplete', 'routing', {}],
      ['onDone', { report_id: 41 }],
    ]);
  });

  it('times out after more than four minutes of silence, once, and ignores what comes later', async () => {
    const { log, callbacks } = recorder();
    const outcome = track(reportService.generateReportStream('x', 'uid-1', callbacks));
    const call = await nextCall();
    await vi.advanceTimersByTimeAsync(239_000);
    expect(outcome.settled).toBe(false);
    // Four minutes and one second of silence; the watchdog notices at its next look.
    await vi.advanceTimersByTimeAsync(2_000 + 10_000);
    expect(outcome).toEqual({ settled: true, ending: 'timeout' });
    expect(log).toEqual([['onError', TIMED_OUT]]);
    expect(console.warn).toHaveBeenCalledWith('[SSE] Stream timed out (no events for 4min) for', GENERATE);
    call.send({ event: 'done', data: {} });
    call.fail('HTTP request failed: gone');
    await settle();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(log).toEqual([['onError', TIMED_OUT]]);
  });

  it('never times out while an event arrives every three minutes', async () => {
    const { log, callbacks } = recorder();
    const outcome = track(reportService.generateReportStream('x', 'uid-1', callbacks));
    const call = await nextCall();
    for (let i = 0; i < 6; i += 1) {
      await vi.advanceTimersByTimeAsync(180_000);
      call.send({ event: 'token', data: { content: `${i}` } });
    }
    await vi.advanceTimersByTimeAsync(180_000);
    expect(outcome.settled).toBe(false);
    call.send({ event: 'done', data: {} });
    await settle();
    expect(outcome.ending).toBe('done');
    expect(log.filter(([name]) => name === 'onError')).toEqual([]);
  });

  it('reports a request that ends without a terminal event as ended unexpectedly', async () => {
    const { log, callbacks } = recorder();
    const outcome = track(reportService.surgicalRegenerateStream('x', 41, 'uid-1', callbacks));
    const call = await nextCall();
    call.send(node('routing'));
    call.send(node('extractor'));
    call.finish();
    await settle();
    expect(outcome).toEqual({ settled: true, ending: 'ended' });
    expect(log).toEqual([
      ['onNodeComplete', 'routing', {}],
      ['onNodeComplete', 'extractor', {}],
      ['onError', ENDED_UNEXPECTEDLY],
    ]);
    expect(console.warn).toHaveBeenCalledWith(
      '[SSE] Stream ended without done event for',
      '/api/v3/report-regeneration/surgical-regenerate-stream',
    );
    // The watchdog is gone with the stream.
    await vi.advanceTimersByTimeAsync(600_000);
    expect(log).toHaveLength(3);
  });

  it.each([
    ['interrupt', { event: 'interrupt', data: { report_id: 41, interrupt_data: { type: 'age_gender_study', missing_fields: ['gender'] } } }, 'onInterrupt'],
    ['error', { event: 'error', data: {}, message: 'Pipeline failed' }, 'onError'],
  ])('ends at "%s" and tells the caller once', async (ending, message, callback) => {
    const { log, callbacks } = recorder();
    const outcome = track(reportService.generateReportStream('x', 'uid-1', callbacks));
    const call = await nextCall();
    call.send(message);
    call.finish();
    await settle();
    expect(outcome).toEqual({ settled: true, ending });
    expect(log.map(([name]) => name)).toEqual([callback]);
  });

  it('rejects only when the request fails, after telling the caller the failure text', async () => {
    const { log, callbacks } = recorder();
    const outcome = track(reportService.generateReportStream('x', 'uid-1', callbacks));
    const call = await nextCall();
    call.send(node('routing'));
    call.fail('HTTP 401: expired');
    await settle();
    expect(outcome.settled).toBe(true);
    expect((outcome.error as Error).message).toBe('HTTP 401: expired');
    expect(log).toEqual([
      ['onNodeComplete', 'routing', {}],
      ['onError', 'HTTP 401: expired'],
    ]);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(log).toHaveLength(2);
  });

  it('a request failing after "done" changes nothing', async () => {
    const { log, callbacks } = recorder();
    const outcome = track(reportService.generateReportStream('x', 'uid-1', callbacks));
    const call = await nextCall();
    call.send({ event: 'done', data: {} });
    call.fail('HTTP request failed: reset');
    await settle();
    expect(outcome).toEqual({ settled: true, ending: 'done' });
    expect(log).toEqual([['onDone', {}]]);
  });

  it('goes on after a callback throws or rejects, and a throwing terminal callback still ends it', async () => {
    const seen: string[] = [];
    const brokenNode = new Error('broken node handler');
    const brokenToken = new Error('broken token handler');
    const { callbacks } = recorder({
      onNodeComplete: (name) => {
        seen.push(name);
        throw brokenNode;
      },
      onToken: async (_node, content) => {
        seen.push(content);
        throw brokenToken;
      },
      onDone: () => {
        seen.push('done');
        throw new Error('broken done handler');
      },
    });
    const outcome = track(reportService.generateReportStream('x', 'uid-1', callbacks));
    const call = await nextCall();
    call.send(node('routing'));
    call.send({ event: 'token', data: { content: 'Liver' } });
    call.send(node('output'));
    call.send({ event: 'done', data: {} });
    await settle();
    expect(seen).toEqual(['routing', 'Liver', 'output', 'done']);
    expect(outcome).toEqual({ settled: true, ending: 'done' });
    expect(console.error).toHaveBeenCalledWith('Failed to handle SSE event:', node('routing'), brokenNode);
    expect(console.error).toHaveBeenCalledWith(
      'Failed to handle SSE event:',
      { event: 'token', data: { content: 'Liver' } },
      brokenToken,
    );
    // Nothing else reported the stream as failed.
    call.finish();
    await settle();
    expect(outcome.error).toBeUndefined();
  });
});

describe('in a plain browser', () => {
  beforeEach(() => {
    shell.uninstall();
    setHost(null);
  });

  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('reads the body through fetch and still ends once, at the first "done"', async () => {
    const lines = [
      { event: 'report_id', data: { report_id: 41 } },
      node('routing'),
      { event: 'done', data: { report_id: 41 } },
      { event: 'done', data: { report_id: 42 } },
      { event: 'error', data: {}, message: 'late' },
    ];
    const body = lines.map((line) => `data: ${JSON.stringify(line)}\n\n`).join('');
    const fetchMock = vi.fn(async () => new Response(body, { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    localStorage.setItem('firebase_id_token', 'token-1');
    const { log, callbacks } = recorder();
    await expect(reportService.generateReportStream('x', 'uid-1', callbacks)).resolves.toBe('done');
    expect(log).toEqual([
      ['onReportId', 41],
      ['onNodeComplete', 'routing', {}],
      ['onDone', { report_id: 41 }],
    ]);
    expect(fetchMock).toHaveBeenCalledWith(apiClient.getBaseUrl() + GENERATE, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'text/event-stream', Authorization: 'Bearer token-1' },
      body: JSON.stringify({ transcript_text: 'x', report_id: 0, user_id: 'uid-1' }),
    });
  });

  it('rejects with the answer of a refused request', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('expired', { status: 401 })));
    const { log, callbacks } = recorder();
    await expect(reportService.fullRegenerateStream(41, 'uid-1', 3, callbacks)).rejects.toThrow('HTTP 401: expired');
    expect(log).toEqual([['onError', 'HTTP 401: expired']]);
  });
});
