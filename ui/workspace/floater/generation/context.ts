/**
 * What every generation path of the floating panel shares: the page state, the reveal, the log,
 * and the steps that follow a finished stream (versions, validation, the announcement).
 */
import type { StepTemplate, StreamCallbacks } from '../../../services/report';
import type { CurrentReport, FloaterState, FloaterVersion } from '../floaterState';
import { frameBatch, nextFrame, type FrameBatch } from './frameBatch';
import { createPhasedReveal, type PhasedReveal } from './phasedReveal';
import type { FloaterGenerationDeps } from './types';

export const VERSION_LIMIT = 5;
export const REPORT_GENERATED_EVENT = 'report-generated';

export interface GenerationContext {
  deps: FloaterGenerationDeps;
  log: Pick<Console, 'log' | 'warn' | 'error'>;
  reveal: PhasedReveal;
  state(): FloaterState;
  set(partial: Partial<FloaterState> | ((s: FloaterState) => Partial<FloaterState>)): void;
  /** The current report's id when the server has named it, else null. */
  reportId(): number | null;
  /** The study of the current report, as its template names it. */
  studyName(): string | null;
  /** Merges a step's template into the current report's template. */
  mergeTemplate(template: StepTemplate): void;
  /** Cancels a prewarm and fully stops a recording or a warm session, so the microphone is free. */
  releaseMicrophone(): Promise<void>;
  fetchVersions(reportId?: number): Promise<void>;
  validate(reportId?: number): Promise<void>;
  /** Tells every window that a report was generated. */
  announce(): void;
  /**
   * Runs a stream with `callbacks` applied once per display frame. Every message has been applied
   * by the time the returned promise settles.
   */
  stream<T>(start: (callbacks: StreamCallbacks) => Promise<T>, callbacks: StreamCallbacks): Promise<T>;
  /** Drops the messages of running streams that are not applied yet (the page goes away). */
  dispose(): void;
}

export function createGenerationContext(deps: FloaterGenerationDeps): GenerationContext {
  const log = deps.log ?? console;
  const { store } = deps;
  const state = () => store.getState();
  const set = store.setState;

  const reportId = () => {
    const id = state().currentReport?.report_id;
    return id ? id : null;
  };

  /** Keeps an answer only when it still belongs to the report on screen. */
  const stillCurrent = (id: number) => state().currentReport?.report_id === id;
  const batches = new Set<FrameBatch>();

  return {
    deps,
    log,
    reveal: createPhasedReveal(store, deps.normalize),
    state,
    set,
    reportId,

    studyName() {
      return state().currentReport?.template?.mod_study_name || null;
    },

    mergeTemplate(template) {
      set((s) => {
        if (!s.currentReport) return {};
        const report: CurrentReport = { ...s.currentReport, template: { ...s.currentReport.template, ...template } };
        return { currentReport: report };
      });
    },

    async releaseMicrophone() {
      try {
        deps.engine.cancelPrewarm();
        if (deps.engine.isRecording() || deps.engine.canResume()) await deps.engine.stopRecording();
      } catch (error) {
        // The generation goes on; the recording state is the page's to show.
        log.warn('[Generate] Stopping the recording failed:', error);
      }
    },

    async fetchVersions(id = reportId() ?? undefined) {
      if (!id) return;
      try {
        const page = await deps.reportService.getReportVersions(id, VERSION_LIMIT);
        const versions: FloaterVersion[] = page.versions.map((v) => ({
          version_id: v.version_id,
          version_number: v.version_number,
          created_at: v.created_at,
          content: v.restructure_report ?? '',
        }));
        if (stillCurrent(id)) set({ versions });
      } catch (error) {
        log.error('Failed to fetch versions:', error);
      }
    },

    async validate(id = reportId() ?? undefined) {
      if (!id) return;
      set({ validating: true });
      try {
        const results = await deps.validateReport(id);
        if (stillCurrent(id)) set({ validationResults: results });
      } catch (error) {
        log.error('Validation failed:', error);
      } finally {
        set({ validating: false });
      }
    },

    async stream(start, callbacks) {
      const batch = frameBatch(callbacks, deps.scheduleFrame ?? nextFrame);
      batches.add(batch);
      try {
        return await start(batch.callbacks);
      } finally {
        // What the stream said before it ended comes before what its caller does next.
        batch.flush();
        batches.delete(batch);
      }
    },

    dispose() {
      for (const batch of batches) batch.dispose();
      batches.clear();
    },

    announce() {
      const failed = (error: unknown) => log.warn('Failed to announce the generated report:', error);
      try {
        deps.emitAll(REPORT_GENERATED_EVENT).catch(failed);
      } catch (error) {
        failed(error);
      }
    },
  };
}
