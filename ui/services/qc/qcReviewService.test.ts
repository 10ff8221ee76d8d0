import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient, NetworkError } from '../../core/api';
import { setHost } from '../../core/host';
import { MockRejection, installMockShell, type MockShell } from '../../core/host/mockHost';
import { fakeBackend, ok } from '../shared/fakeBackend';
import { createQcReviewService, qcReviewService } from './qcReviewService';
import type { QcEditResult, QcEditStreamHandlers, QcPatientInfo } from './types';

const PATIENT: QcPatientInfo = { age: 58, gender: 'M', modality: 'CT', study_name: 'CT Chest Plain', history: '', organs: [] };

const RESULT_DATA = {
  request_id: 'req-1',
  sections: [
    { name: 'FINDINGS', body: 'Lungs are clear.', changed: true },
    { name: 'IMPRESSION', body: 'Normal.', changed: false },
  ],
  extras: { change_type: 'replace', execution_path: 'surgical', reason: 'Edit 1 section(s).' },
  critic_passed: true,
  critic_issues: [],
  escalated_to_full: false,
  diagnosis_tags: [],
};

describe('the REST operations', () => {
  it('parses a source report', async () => {
    const backend = fakeBackend([ok({ sections: [{ name: 'FINDINGS', body: 'Clear.' }, { name: 'IMPRESSION' }] })]);
    const service = createQcReviewService(backend.client);
    await expect(service.parseSourceReport('FINDINGS:\nClear.')).resolves.toEqual({
      sections: [{ name: 'FINDINGS', body: 'Clear.' }, { name: 'IMPRESSION' }],
    });
    expect(backend.requests).toEqual([{ method: 'POST', path: '/api/v5/qc-review/parse-report', body: { source_report: 'FINDINGS:\nClear.' } }]);
  });

  it.each([
    ['the default page and size', [] as number[], '/api/v5/qc-review/history?page=1&page_size=20'],
    ['a given page and size', [3, 10], '/api/v5/qc-review/history?page=3&page_size=10'],
  ])('lists history with %s', async (_name, args, path) => {
    const backend = fakeBackend([
      ok({
        items: [
          {
            id: 'f0e1',
            created_at: '2026-03-01T10:00:00',
            patient_info: { age: 40, gender: 'F', modality: null, study_name: 'CT Head' },
            change_type: 'add',
            execution_path: 'surgical',
            critic_passed: false,
            rejected_count: 2,
          },
        ],
        total: 21,
        page: 1,
        page_size: 20,
      }),
    ]);
    const page = await createQcReviewService(backend.client).listHistory(...args);
    expect(backend.requests[0]).toMatchObject({ method: 'GET', path });
    expect(page).toEqual({
      items: [
        {
          id: 'f0e1',
          created_at: '2026-03-01T10:00:00',
          patient_info: { age: 40, gender: 'F', modality: null, study_name: 'CT Head' },
          change_type: 'add',
          execution_path: 'surgical',
          critic_passed: false,
          rejected_count: 2,
        },
      ],
      total: 21,
    });
  });

  it('reads the statistics and saves a review, answering its id', async () => {
    const backend = fakeBackend([
      ok({ total: 20, this_week: 3, passed: 15, by_change_type: { add: 4, remove: 1 } }),
      { status: 201, body: { id: '2b7c-uuid' } },
    ]);
    const service = createQcReviewService(backend.client);
    await expect(service.getStats()).resolves.toEqual({ total: 20, this_week: 3, passed: 15, by_change_type: { add: 4, remove: 1 } });
    const request = {
      request_id: 'req-1',
      patient_info: PATIENT,
      source_report: 'FINDINGS:\nA',
      original_source_report: 'FINDINGS:\nA',
      edit_dictation: 'change A to B',
      edited_report: 'FINDINGS:\nB',
      edited_sections: [{ name: 'FINDINGS', body: 'B', changed: true }],
      rejected_sections: [],
      iterations: [],
      diagnosis_tags: null,
      change_type: 'replace',
      execution_path: 'surgical',
      critic_passed: true,
      critic_issues: [],
      escalated_to_full: false,
    };
    await expect(service.saveReview(request)).resolves.toEqual({ id: '2b7c-uuid' });
    expect(backend.requests[1]).toEqual({ method: 'POST', path: '/api/v5/qc-review/save', body: request });
  });

  it.each([
    ['a failed answer', { status: 403, body: { detail: 'Forbidden' } }],
    ['statistics without a total', ok({ this_week: 1, passed: 1, by_change_type: {} })],
    ['a count that is not a number', ok({ total: 1, this_week: 1, passed: 1, by_change_type: { add: 'many' } })],
  ])('refuses %s with a NetworkError and logs it', async (_name, answer) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const service = createQcReviewService(fakeBackend([answer]).client);
    await expect(service.getStats()).rejects.toBeInstanceOf(NetworkError);
    expect(error).toHaveBeenCalledWith('Failed to load QC stats:', expect.any(NetworkError));
    error.mockRestore();
  });
});

/** One streaming request the page made, played by the test as the shell would. */
interface StreamCall {
  args: Record<string, unknown>;
  send(payload: unknown): void;
  finish(): void;
  fail(message: string): void;
}

describe('the edit stream', () => {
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
    vi.restoreAllMocks();
  });

  async function settle(): Promise<void> {
    for (let i = 0; i < 30; i += 1) await Promise.resolve();
  }

  async function nextCall(): Promise<StreamCall> {
    const before = calls.length;
    for (let i = 0; i < 100 && calls.length === before; i += 1) await Promise.resolve();
    if (calls.length === before) throw new Error('no streaming request was made');
    return calls[calls.length - 1];
  }

  function recorder(overrides: Partial<QcEditStreamHandlers> = {}) {
    const log: unknown[][] = [];
    const handlers: QcEditStreamHandlers = {
      onRequestId: (id) => log.push(['requestId', id]),
      onChangeAnalysis: (analysis) => log.push(['analysis', analysis]),
      onSectionComplete: (name) => log.push(['section', name]),
      onDone: (result) => log.push(['done', result]),
      onError: (message) => log.push(['error', message]),
      ...overrides,
    };
    return { log, handlers };
  }

  function start(handlers: QcEditStreamHandlers) {
    const outcome: { settled: boolean; rejected?: unknown } = { settled: false };
    qcReviewService
      .editReportStream({ patient_info: PATIENT, source_report: 'FINDINGS:\nA', correction: 'change A to B' }, handlers)
      .then(
        () => Object.assign(outcome, { settled: true }),
        (error: unknown) => Object.assign(outcome, { settled: true, rejected: error }),
      );
    return outcome;
  }

  it('posts the request with the token and dispatches its events in order, ending at done', async () => {
    localStorage.setItem('firebase_id_token', 'token-qc');
    const { log, handlers } = recorder();
    const outcome = start(handlers);
    const call = await nextCall();
    expect(call.args.url).toBe(`${apiClient.getBaseUrl()}/api/v5/qc-review/edit-report-stream`);
    expect(JSON.parse(call.args.body as string)).toEqual({ patient_info: PATIENT, source_report: 'FINDINGS:\nA', correction: 'change A to B' });
    expect(call.args.authToken).toBe('token-qc');
    call.send({ event: 'request_id', data: { request_id: 'req-1' } });
    call.send({ event: 'change_analysis', data: { change_type: 'replace', execution_path: 'surgical', affected_sections: ['FINDINGS', 7], reasoning: 'One section.' } });
    call.send({ event: 'heartbeat', data: {} });
    call.send({ event: 'section_complete', data: { section: 'FINDINGS', content: 'B' } });
    call.send({ event: 'done', data: RESULT_DATA });
    call.send({ event: 'error', message: 'late' });
    await settle();
    expect(outcome.settled).toBe(true);
    expect(log).toEqual([
      ['requestId', 'req-1'],
      ['analysis', { change_type: 'replace', execution_path: 'surgical', affected_sections: ['FINDINGS'], reasoning: 'One section.' }],
      ['section', 'FINDINGS'],
      ['done', RESULT_DATA as QcEditResult],
    ]);
    localStorage.removeItem('firebase_id_token');
  });

  it.each([
    ['an error event with a message', { event: 'error', message: 'Pipeline failed', data: {} }, 'Pipeline failed'],
    ['an error event with its message in the data', { event: 'error', data: { message: 'Bad source' } }, 'Bad source'],
    ['an error event without a message', { event: 'error', data: {} }, 'Unknown SSE error'],
    ['a done whose result has no sections', { event: 'done', data: { request_id: 'r' } }, 'Invalid response from server: edit result has no list "sections"'],
  ])('ends with %s', async (_name, message, text) => {
    const { log, handlers } = recorder();
    const outcome = start(handlers);
    (await nextCall()).send(message);
    await settle();
    expect(log).toEqual([['error', text]]);
    expect(outcome).toEqual({ settled: true });
  });

  it('logs a handler that throws and goes on with the stream', async () => {
    const { log, handlers } = recorder({
      onRequestId: () => {
        throw new Error('boom');
      },
    });
    start(handlers);
    const call = await nextCall();
    call.send({ event: 'request_id', data: { request_id: 'req-1' } });
    call.send({ event: 'section_complete', data: { section: 'FINDINGS' } });
    call.send({ event: 'done', data: RESULT_DATA });
    await settle();
    expect(console.error).toHaveBeenCalledWith('[QC SSE] Failed to handle event:', expect.anything(), expect.any(Error));
    expect(log.map((entry) => entry[0])).toEqual(['section', 'done']);
  });

  it('ends with "Stream ended unexpectedly" when the request ends without done', async () => {
    const { log, handlers } = recorder();
    start(handlers);
    const call = await nextCall();
    call.send({ event: 'request_id', data: { request_id: 'req-1' } });
    call.finish();
    await settle();
    expect(log).toEqual([['requestId', 'req-1'], ['error', 'Stream ended unexpectedly']]);
    expect(console.warn).toHaveBeenCalledWith('[QC SSE] Stream ended without done event', expect.any(String));
  });

  it('passes the message of a failed shell call and rejects after telling onError', async () => {
    const { log, handlers } = recorder();
    const outcome = start(handlers);
    (await nextCall()).fail('Request failed: connection refused');
    await settle();
    expect(log).toEqual([['error', 'Request failed: connection refused']]);
    expect(outcome.settled).toBe(true);
    expect(outcome.rejected).toBeDefined();
  });

  it('times out after four minutes without events, once', async () => {
    vi.useFakeTimers();
    const { log, handlers } = recorder();
    start(handlers);
    const call = await nextCall();
    await vi.advanceTimersByTimeAsync(200_000);
    call.send({ event: 'request_id', data: { request_id: 'req-1' } });
    // The silence counts from the last event.
    await vi.advanceTimersByTimeAsync(235_000);
    expect(log).toEqual([['requestId', 'req-1']]);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(log).toEqual([['requestId', 'req-1'], ['error', 'Stream timed out']]);
    expect(console.warn).toHaveBeenCalledWith('[QC SSE] Stream timed out (no events for 4min)', expect.any(String));
    call.send({ event: 'done', data: RESULT_DATA });
    await vi.advanceTimersByTimeAsync(300_000);
    expect(log).toHaveLength(2);
  });
});
