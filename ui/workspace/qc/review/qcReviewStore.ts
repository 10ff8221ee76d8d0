/**
 * One QC review in memory: the paste, the edit runs and their rejections, and saving. Shared by
 * the review page and the QC floating panel; each creates its own store.
 */
import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import {
  qcReviewService,
  type QcChangeAnalysis,
  type QcEditResult,
  type QcIteration,
  type QcParsedSection,
  type QcPatientInfo,
  type QcReviewService,
  type QcSaveRequest,
} from '../../../services/qc';
import { commitIteration } from './qcSections';

export type QcReviewStatus =
  | 'idle'
  | 'parsing'
  | 'ready'
  | 'parse_error'
  | 'editing'
  | 'edited'
  | 'saving'
  | 'saved'
  | 'error';

export const NO_SOURCE = 'Paste a source report first.';
export const NO_CORRECTION = 'Dictate or type a correction first.';
export const NOTHING_TO_SAVE = 'Nothing to save.';
export const PARSE_FAILED = 'Parse failed';
export const SAVE_FAILED = 'Save failed';

export interface QcReviewState {
  status: QcReviewStatus;
  /** The first paste; the baseline of every difference for the whole review. */
  originalSourceReport: string;
  /** The working source: the paste, later the committed text of the previous run. */
  sourceReport: string;
  parsedSourceSections: QcParsedSection[] | null;
  /** Committed earlier runs. */
  iterations: QcIteration[];
  correction: string;
  /** The correction of the current result. */
  appliedCorrection: string;
  changeAnalysis: QcChangeAnalysis | null;
  editedResult: QcEditResult | null;
  /** Section names completed so far; after done, the changed sections. */
  streamingSections: string[];
  errorMessage: string | null;
  requestId: string | null;
  rejectedSections: ReadonlySet<string>;
  savedReviewId: string | null;
}

export interface QcReviewStore extends QcReviewState {
  setSourceReport(text: string): void;
  setCorrection(text: string): void;
  parseSource(): Promise<void>;
  startEdit(patient: QcPatientInfo): Promise<void>;
  toggleRejectSection(name: string, reject: boolean): void;
  updateSectionBody(name: string, body: string): void;
  save(patient: QcPatientInfo): Promise<string | null>;
  reset(): void;
}

export const initialQcReviewState = (): QcReviewState => ({
  status: 'idle',
  originalSourceReport: '',
  sourceReport: '',
  parsedSourceSections: null,
  iterations: [],
  correction: '',
  appliedCorrection: '',
  changeAnalysis: null,
  editedResult: null,
  streamingSections: [],
  errorMessage: null,
  requestId: null,
  rejectedSections: new Set<string>(),
  savedReviewId: null,
});

function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message !== '') return error.message;
  if (typeof error === 'string' && error !== '') return error;
  return fallback;
}

/** "Save failed", with the error's text after a colon when it has one. */
function saveFailure(error: unknown): string {
  const text = errorText(error, '');
  return text === '' ? SAVE_FAILED : `${SAVE_FAILED}: ${text}`;
}

/** The iteration record of the current run, as committed. */
function iterationOf(state: QcReviewState, result: QcEditResult, committed: ReturnType<typeof commitIteration>): QcIteration {
  return {
    index: state.iterations.length + 1,
    correction: state.appliedCorrection,
    request_id: result.request_id ?? null,
    change_type: result.extras.change_type,
    execution_path: result.extras.execution_path,
    committed_sections: committed.sections,
    rejected_section_names: [...state.rejectedSections],
    timestamp: new Date().toISOString(),
  };
}

/** The fields an edit run replaces; a failed run puts them back. */
type RunFields = Pick<
  QcReviewState,
  'sourceReport' | 'iterations' | 'appliedCorrection' | 'changeAnalysis' | 'editedResult' | 'streamingSections' | 'requestId' | 'rejectedSections' | 'savedReviewId'
>;

export function createQcReviewStore(service: QcReviewService = qcReviewService): StoreApi<QcReviewStore> {
  /**
   * Bumped by `reset`: anything still running for an earlier review (a stream, a parse, a save)
   * sees a different number when it answers and leaves the fresh review alone.
   */
  let review = 0;
  /** The review whose edit run is in flight, or null. Set before any state changes. */
  let editing: number | null = null;
  let saving: number | null = null;
  /** Bumped by every change to the result, so a save knows whether it saved what is shown. */
  let revision = 0;

  return createStore<QcReviewStore>()((set, get) => {
    /** Applies `update` only while the same review is open. */
    const setFor = (owner: number, update: (state: QcReviewStore) => Partial<QcReviewState>) => {
      if (owner !== review) return;
      set((state) => update(state));
    };

    return {
      ...initialQcReviewState(),

      setSourceReport(text) {
        set((state) => ({
          sourceReport: text,
          originalSourceReport: state.originalSourceReport === '' ? text : state.originalSourceReport,
          parsedSourceSections: null,
        }));
      },

      setCorrection(text) {
        set({ correction: text });
      },

      async parseSource() {
        const owner = review;
        set({ status: 'parsing', errorMessage: null });
        try {
          const parsed = await service.parseSourceReport(get().sourceReport);
          setFor(owner, () => ({ status: 'ready', parsedSourceSections: parsed.sections }));
        } catch (error) {
          setFor(owner, () => ({
            status: 'parse_error',
            errorMessage: errorText(error, PARSE_FAILED),
            parsedSourceSections: null,
          }));
        }
      },

      async startEdit(patient) {
        if (editing !== null) return;
        const state = get();
        const correction = state.correction.trim();
        if (state.sourceReport.trim() === '') {
          set({ status: 'error', errorMessage: NO_SOURCE });
          return;
        }
        if (correction === '') {
          set({ status: 'error', errorMessage: NO_CORRECTION });
          return;
        }
        const owner = review;
        editing = owner;
        revision += 1;

        const before: RunFields = {
          sourceReport: state.sourceReport,
          iterations: state.iterations,
          appliedCorrection: state.appliedCorrection,
          changeAnalysis: state.changeAnalysis,
          editedResult: state.editedResult,
          streamingSections: state.streamingSections,
          requestId: state.requestId,
          rejectedSections: state.rejectedSections,
          savedReviewId: state.savedReviewId,
        };
        let source = state.sourceReport;
        let iterations = state.iterations;
        if (state.editedResult) {
          const committed = commitIteration(state.editedResult, state.rejectedSections, state.sourceReport);
          source = committed.text;
          iterations = [...state.iterations, iterationOf(state, state.editedResult, committed)];
        }
        set((current) => ({
          status: 'editing',
          sourceReport: source,
          originalSourceReport: current.originalSourceReport === '' ? source : current.originalSourceReport,
          iterations,
          appliedCorrection: correction,
          editedResult: null,
          changeAnalysis: null,
          streamingSections: [],
          errorMessage: null,
          requestId: null,
          rejectedSections: new Set<string>(),
          savedReviewId: null,
        }));

        const finish = () => {
          if (editing === owner) editing = null;
        };
        try {
          await service.editReportStream(
            { patient_info: patient, source_report: source, correction },
            {
              onRequestId: (id) => setFor(owner, () => ({ requestId: id })),
              onChangeAnalysis: (analysis) => setFor(owner, () => ({ changeAnalysis: analysis })),
              onSectionComplete: (name) =>
                setFor(owner, (current) =>
                  current.streamingSections.includes(name) ? {} : { streamingSections: [...current.streamingSections, name] },
                ),
              onDone: (result) => {
                finish();
                revision += 1;
                setFor(owner, (current) => ({
                  status: 'edited',
                  editedResult: result,
                  requestId: current.requestId ?? result.request_id,
                  streamingSections: result.sections.filter((s) => s.changed).map((s) => s.name),
                }));
              },
              onError: (message) => {
                finish();
                // A failed run leaves the review as it was before it: the last result stays the
                // current one (so it can still be saved, and the next run commits it), and the
                // correction is offered again even when the caller had cleared it.
                setFor(owner, (current) => ({
                  ...before,
                  status: 'error',
                  errorMessage: message,
                  correction: current.correction.trim() === '' ? correction : current.correction,
                }));
              },
            },
          );
        } catch {
          // The stream has already reported the failure through `onError`.
        } finally {
          finish();
        }
      },

      toggleRejectSection(name, reject) {
        if (get().editedResult === null) return;
        revision += 1;
        set((state) => {
          const next = new Set(state.rejectedSections);
          if (reject) next.add(name);
          else next.delete(name);
          return { rejectedSections: next, savedReviewId: null, status: saving === review ? state.status : 'edited' };
        });
      },

      updateSectionBody(name, body) {
        if (get().editedResult === null) return;
        revision += 1;
        set((state) => {
          const result = state.editedResult;
          if (!result) return {};
          return {
            editedResult: {
              ...result,
              sections: result.sections.map((section) => (section.name === name ? { ...section, body } : section)),
            },
            savedReviewId: null,
            status: saving === review ? state.status : 'edited',
          };
        });
      },

      async save(patient) {
        // A save while a run is in flight or another save runs would save a result that is
        // about to change; it is refused without touching the review.
        if (editing !== null || saving !== null) return null;
        const state = get();
        const result = state.editedResult;
        if (!result) {
          set({ status: 'error', errorMessage: NOTHING_TO_SAVE });
          return null;
        }
        const owner = review;
        const savedRevision = revision;
        saving = owner;
        set({ status: 'saving', errorMessage: null });
        const committed = commitIteration(result, state.rejectedSections, state.sourceReport);
        const request: QcSaveRequest = {
          request_id: result.request_id ?? null,
          patient_info: patient,
          source_report: state.sourceReport,
          original_source_report: state.originalSourceReport,
          edit_dictation: state.appliedCorrection,
          edited_report: committed.text,
          edited_sections: committed.sections,
          rejected_sections: [...state.rejectedSections],
          iterations: [...state.iterations, iterationOf(state, result, committed)],
          diagnosis_tags: result.diagnosis_tags ?? null,
          change_type: result.extras.change_type,
          execution_path: result.extras.execution_path,
          critic_passed: result.critic_passed,
          critic_issues: result.critic_issues,
          escalated_to_full: result.escalated_to_full,
        };
        try {
          const { id } = await service.saveReview(request);
          // What was saved is marked saved only when nothing changed meanwhile.
          setFor(owner, () =>
            revision === savedRevision ? { status: 'saved', savedReviewId: id } : { status: 'edited', savedReviewId: null },
          );
          return id;
        } catch (error) {
          // The review stays as it was, so it can be saved again; the message says what failed.
          setFor(owner, () => ({ status: 'error', errorMessage: saveFailure(error) }));
          return null;
        } finally {
          if (saving === owner) saving = null;
        }
      },

      reset() {
        review += 1;
        editing = null;
        saving = null;
        revision += 1;
        set(initialQcReviewState());
      },
    };
  });
}

/** Reads a slice of a review store in a component. */
export function useQcReview<T>(store: StoreApi<QcReviewStore>, selector: (state: QcReviewStore) => T): T {
  return useStore(store, selector);
}
