import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { QcEditResult, QcEditStreamHandlers, QcPatientInfo, QcReviewService, QcSaveRequest } from '../../../services/qc';
import { createQcReviewStore } from './qcReviewStore';

const PATIENT: QcPatientInfo = { age: 58, gender: 'M', history: '', organs: [] };
const PASTE = 'FINDINGS:\nSmall nodule.\n\nIMPRESSION:\nNodule.';

/** A service whose edit streams the test plays by hand. */
function fakeService() {
  const runs: { request: Parameters<QcReviewService['editReportStream']>[0]; handlers: QcEditStreamHandlers; end(fail?: unknown): void }[] = [];
  const saves: QcSaveRequest[] = [];
  let saveAnswer: () => Promise<{ id: string }> = async () => ({ id: `review-${saves.length}` });
  const service: QcReviewService = {
    parseSourceReport: vi.fn(async () => ({ sections: [{ name: 'FINDINGS' }, { name: 'IMPRESSION' }] })),
    editReportStream: vi.fn(
      (request, handlers) =>
        new Promise<void>((resolve, reject) => {
          runs.push({ request, handlers, end: (fail) => (fail ? reject(fail) : resolve()) });
        }),
    ),
    saveReview: vi.fn(async (request: QcSaveRequest) => {
      saves.push(request);
      return saveAnswer();
    }),
    listHistory: vi.fn(),
    getStats: vi.fn(),
  };
  return {
    service,
    runs,
    saves,
    answerSaves(answer: () => Promise<{ id: string }>) {
      saveAnswer = answer;
    },
  };
}

function editResult(requestId: string, findings: string, impression = 'Nodule.', changed = ['FINDINGS']): QcEditResult {
  return {
    request_id: requestId,
    sections: [
      { name: 'FINDINGS', body: findings, changed: changed.includes('FINDINGS') },
      { name: 'IMPRESSION', body: impression, changed: changed.includes('IMPRESSION') },
    ],
    extras: { change_type: 'replace', execution_path: 'surgical', reason: 'One section.' },
    critic_passed: false,
    critic_issues: ['Missing size: nodule'],
    escalated_to_full: false,
    diagnosis_tags: ['lung nodule'],
  };
}

const flush = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};

let fake: ReturnType<typeof fakeService>;
let store: ReturnType<typeof createQcReviewStore>;

beforeEach(() => {
  fake = fakeService();
  store = createQcReviewStore(fake.service);
});

/** Runs one edit to its end with `result`. */
async function runEdit(correction: string, result: QcEditResult) {
  store.getState().setCorrection(correction);
  const edit = store.getState().startEdit(PATIENT);
  const run = fake.runs[fake.runs.length - 1];
  run.handlers.onRequestId(result.request_id);
  run.handlers.onDone(result);
  run.end();
  await edit;
  return run;
}

describe('the source and the parse preview', () => {
  it('keeps the first paste as the original and clears the preview on a new paste', async () => {
    store.getState().setSourceReport(PASTE);
    await store.getState().parseSource();
    expect(store.getState()).toMatchObject({ status: 'ready', parsedSourceSections: [{ name: 'FINDINGS' }, { name: 'IMPRESSION' }] });
    store.getState().setSourceReport('FINDINGS:\nOther.');
    expect(store.getState()).toMatchObject({ originalSourceReport: PASTE, sourceReport: 'FINDINGS:\nOther.', parsedSourceSections: null });
  });

  it.each([
    ['its message', new Error('Invalid source'), 'Invalid source'],
    ['"Parse failed" without one', new Error(''), 'Parse failed'],
  ])('a failed parse shows %s', async (_name, error, message) => {
    vi.mocked(fake.service.parseSourceReport).mockRejectedValueOnce(error);
    store.getState().setSourceReport(PASTE);
    await store.getState().parseSource();
    expect(store.getState()).toMatchObject({ status: 'parse_error', errorMessage: message, parsedSourceSections: null });
  });
});

describe('starting an edit', () => {
  it.each([
    ['an empty source', '  \n', 'change it', 'Paste a source report first.'],
    ['a correction of only spaces', PASTE, '   ', 'Dictate or type a correction first.'],
  ])('refuses %s', async (_name, source, correction, message) => {
    store.getState().setSourceReport(source);
    store.getState().setCorrection(correction);
    await store.getState().startEdit(PATIENT);
    expect(store.getState()).toMatchObject({ status: 'error', errorMessage: message });
    expect(fake.service.editReportStream).not.toHaveBeenCalled();
  });

  it('streams the run into the state and ends with the changed sections', async () => {
    store.getState().setSourceReport(PASTE);
    store.getState().setCorrection('  say 8 mm nodule instead of nodule  ');
    const edit = store.getState().startEdit(PATIENT);
    expect(store.getState()).toMatchObject({ status: 'editing', appliedCorrection: 'say 8 mm nodule instead of nodule' });
    const run = fake.runs[0];
    expect(run.request).toEqual({ patient_info: PATIENT, source_report: PASTE, correction: 'say 8 mm nodule instead of nodule' });
    run.handlers.onRequestId('req-1');
    run.handlers.onChangeAnalysis({ change_type: 'replace', execution_path: 'surgical', affected_sections: ['FINDINGS'] });
    run.handlers.onSectionComplete('FINDINGS');
    run.handlers.onSectionComplete('FINDINGS');
    expect(store.getState()).toMatchObject({ requestId: 'req-1', streamingSections: ['FINDINGS'], changeAnalysis: { change_type: 'replace' } });
    const result = editResult('req-1', 'Small 8 mm nodule.', 'Nodule.', ['FINDINGS', 'IMPRESSION']);
    run.handlers.onDone(result);
    run.end();
    await edit;
    expect(store.getState()).toMatchObject({ status: 'edited', editedResult: result, streamingSections: ['FINDINGS', 'IMPRESSION'] });
  });

  it('ignores a second start while one is in flight, before any state changes', async () => {
    store.getState().setSourceReport(PASTE);
    store.getState().setCorrection('first');
    void store.getState().startEdit(PATIENT);
    store.getState().setCorrection('second');
    const before = store.getState();
    await store.getState().startEdit(PATIENT);
    expect(fake.runs).toHaveLength(1);
    expect(store.getState()).toBe(before);
  });

  it('commits the previous run on the next start, with its rejections', async () => {
    store.getState().setSourceReport(PASTE);
    await runEdit('first', editResult('req-1', 'Rewritten findings.', 'Changed impression.', ['FINDINGS', 'IMPRESSION']));
    store.getState().toggleRejectSection('FINDINGS', true);
    store.getState().setCorrection('second');
    void store.getState().startEdit(PATIENT);
    const state = store.getState();
    // The working source carries the old FINDINGS body and the kept IMPRESSION change.
    expect(state.sourceReport).toBe('FINDINGS:\nSmall nodule.\n\nIMPRESSION:\nChanged impression.');
    expect(fake.runs[1].request.source_report).toBe(state.sourceReport);
    expect(state.originalSourceReport).toBe(PASTE);
    expect(state.iterations).toEqual([
      {
        index: 1,
        correction: 'first',
        request_id: 'req-1',
        change_type: 'replace',
        execution_path: 'surgical',
        committed_sections: [
          { name: 'FINDINGS', body: 'Small nodule.', changed: false },
          { name: 'IMPRESSION', body: 'Changed impression.', changed: true },
        ],
        rejected_section_names: ['FINDINGS'],
        timestamp: expect.stringMatching(/^\d{4}-\d\d-\d\dT/),
      },
    ]);
    expect(state).toMatchObject({ editedResult: null, rejectedSections: new Set(), savedReviewId: null, appliedCorrection: 'second' });
  });

  it('keeps the first paste as the baseline over three runs', async () => {
    store.getState().setSourceReport(PASTE);
    await runEdit('one', editResult('r1', 'One.'));
    await runEdit('two', editResult('r2', 'Two.'));
    await runEdit('three', editResult('r3', 'Three.'));
    const state = store.getState();
    expect(state.originalSourceReport).toBe(PASTE);
    expect(state.sourceReport).toBe('FINDINGS:\nTwo.\n\nIMPRESSION:\nNodule.');
    expect(state.iterations.map((it) => [it.index, it.correction])).toEqual([[1, 'one'], [2, 'two']]);
  });
});

describe('a failed edit run', () => {
  it('keeps the last result and the dictated correction', async () => {
    store.getState().setSourceReport(PASTE);
    const first = editResult('req-1', 'First edit.');
    await runEdit('first', first);
    store.getState().toggleRejectSection('FINDINGS', true);
    store.getState().setCorrection('second correction');
    const edit = store.getState().startEdit(PATIENT);
    // The floating panel clears the correction once the run has started.
    store.getState().setCorrection('');
    fake.runs[1].handlers.onError('Stream timed out');
    fake.runs[1].end();
    await edit;
    const state = store.getState();
    expect(state).toMatchObject({
      status: 'error',
      errorMessage: 'Stream timed out',
      editedResult: first,
      rejectedSections: new Set(['FINDINGS']),
      iterations: [],
      sourceReport: PASTE,
      appliedCorrection: 'first',
      correction: 'second correction',
    });
    // Trying again commits the kept result exactly once.
    store.getState().setCorrection('second correction');
    void store.getState().startEdit(PATIENT);
    expect(store.getState().iterations).toHaveLength(1);
  });

  it('frees the review for another run after a failed request', async () => {
    store.getState().setSourceReport(PASTE);
    store.getState().setCorrection('x');
    const edit = store.getState().startEdit(PATIENT);
    fake.runs[0].handlers.onError('Request failed: refused');
    fake.runs[0].end(new Error('refused'));
    await edit;
    expect(store.getState().status).toBe('error');
    await flush();
    void store.getState().startEdit(PATIENT);
    expect(fake.runs).toHaveLength(2);
  });
});

describe('rejections and hand edits', () => {
  beforeEach(async () => {
    store.getState().setSourceReport(PASTE);
    await runEdit('x', editResult('req-1', 'Edited.'));
  });

  it('toggles a rejection, clears the saved id and returns to "edited"', async () => {
    await store.getState().save(PATIENT);
    expect(store.getState().savedReviewId).toBe('review-1');
    store.getState().toggleRejectSection('FINDINGS', true);
    expect(store.getState()).toMatchObject({ rejectedSections: new Set(['FINDINGS']), savedReviewId: null, status: 'edited' });
    store.getState().toggleRejectSection('FINDINGS', false);
    expect(store.getState().rejectedSections).toEqual(new Set());
  });

  it('replaces a section body', () => {
    store.getState().updateSectionBody('IMPRESSION', 'Typed by hand.');
    expect(store.getState().editedResult?.sections[1]).toEqual({ name: 'IMPRESSION', body: 'Typed by hand.', changed: false });
  });

  it('does nothing without a result', () => {
    store.getState().reset();
    const before = store.getState();
    store.getState().updateSectionBody('FINDINGS', 'x');
    store.getState().toggleRejectSection('FINDINGS', true);
    expect(store.getState()).toBe(before);
  });
});

describe('saving', () => {
  it('says "Nothing to save." without a result and sends nothing', async () => {
    await expect(store.getState().save(PATIENT)).resolves.toBeNull();
    expect(store.getState()).toMatchObject({ status: 'error', errorMessage: 'Nothing to save.' });
    expect(fake.service.saveReview).not.toHaveBeenCalled();
  });

  it('sends the committed review with every iteration and the current run', async () => {
    store.getState().setSourceReport(PASTE);
    await runEdit('first', editResult('r1', 'One.'));
    await runEdit('second', editResult('r2', 'Two.', 'Changed.', ['FINDINGS', 'IMPRESSION']));
    store.getState().toggleRejectSection('IMPRESSION', true);
    const saving = store.getState().save(PATIENT);
    expect(store.getState().status).toBe('saving');
    await expect(saving).resolves.toBe('review-1');
    expect(store.getState()).toMatchObject({ status: 'saved', savedReviewId: 'review-1' });
    const request = fake.saves[0];
    expect(request).toMatchObject({
      request_id: 'r2',
      patient_info: PATIENT,
      source_report: 'FINDINGS:\nOne.\n\nIMPRESSION:\nNodule.',
      original_source_report: PASTE,
      edit_dictation: 'second',
      edited_report: 'FINDINGS:\nTwo.\n\nIMPRESSION:\nNodule.',
      edited_sections: [
        { name: 'FINDINGS', body: 'Two.', changed: true },
        { name: 'IMPRESSION', body: 'Nodule.', changed: false },
      ],
      rejected_sections: ['IMPRESSION'],
      diagnosis_tags: ['lung nodule'],
      change_type: 'replace',
      execution_path: 'surgical',
      critic_passed: false,
      critic_issues: ['Missing size: nodule'],
      escalated_to_full: false,
    });
    expect(request.iterations.map((it) => [it.index, it.request_id, it.rejected_section_names])).toEqual([
      [1, 'r1', []],
      [2, 'r2', ['IMPRESSION']],
    ]);
    // Saving commits nothing into the review itself.
    expect(store.getState().iterations).toHaveLength(1);
  });

  it.each([
    ['its message', new Error('Field required'), 'Save failed: Field required'],
    ['a plain "Save failed" without one', new Error(''), 'Save failed'],
  ])('keeps the review when the save fails, saying so with %s', async (_name, error, message) => {
    store.getState().setSourceReport(PASTE);
    const result = editResult('r1', 'One.');
    await runEdit('first', result);
    store.getState().toggleRejectSection('FINDINGS', true);
    fake.answerSaves(() => Promise.reject(error));
    await expect(store.getState().save(PATIENT)).resolves.toBeNull();
    expect(store.getState()).toMatchObject({
      status: 'error',
      errorMessage: message,
      editedResult: result,
      rejectedSections: new Set(['FINDINGS']),
      savedReviewId: null,
    });
    fake.answerSaves(async () => ({ id: 'again' }));
    await expect(store.getState().save(PATIENT)).resolves.toBe('again');
  });

  it('does not mark as saved a review changed while the save ran', async () => {
    store.getState().setSourceReport(PASTE);
    await runEdit('first', editResult('r1', 'One.'));
    let answer!: (value: { id: string }) => void;
    fake.answerSaves(() => new Promise((resolve) => (answer = resolve)));
    const saving = store.getState().save(PATIENT);
    store.getState().updateSectionBody('FINDINGS', 'Changed during the save.');
    expect(store.getState().status).toBe('saving');
    answer({ id: 'r-1' });
    await expect(saving).resolves.toBe('r-1');
    expect(store.getState()).toMatchObject({ status: 'edited', savedReviewId: null });
  });
});

describe('reset', () => {
  it('returns to the initial state and leaves the fresh review alone when an old run answers', async () => {
    store.getState().setSourceReport(PASTE);
    store.getState().setCorrection('first');
    void store.getState().startEdit(PATIENT);
    const oldRun = fake.runs[0];
    store.getState().reset();
    expect(store.getState()).toMatchObject({ status: 'idle', sourceReport: '', iterations: [], rejectedSections: new Set() });
    // Nothing is in flight any more: a new review can start at once.
    store.getState().setSourceReport('FINDINGS:\nNew paste.');
    store.getState().setCorrection('new');
    void store.getState().startEdit(PATIENT);
    expect(fake.runs).toHaveLength(2);
    oldRun.handlers.onRequestId('stale');
    oldRun.handlers.onDone(editResult('stale', 'Stale.'));
    oldRun.end();
    await flush();
    expect(store.getState()).toMatchObject({ status: 'editing', requestId: null, editedResult: null, sourceReport: 'FINDINGS:\nNew paste.' });
  });
});
