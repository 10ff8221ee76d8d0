/**
 * The stream handlers of a generation and of its resumes after a question: the stage, what the
 * extractor found, the template steps, the phased reveal, the final text and the question itself.
 */
import {
  isTemplateSelection,
  type DoneData,
  type InterruptEventData,
  type NodeOutput,
  type StreamCallbacks,
} from '../../../services/report';
import type { CurrentReport, PendingInterrupt } from '../floaterState';
import type { GenerationContext } from './context';
import { advancedStage } from './stages';

/** What one generation has learnt so far. */
export interface PipelineRun {
  /** 0 until the server names the report. */
  reportId: number;
  noted: PendingInterrupt['noted'];
  startedAt: number;
}

export function newRun(reportId = 0, noted?: PendingInterrupt['noted']): PipelineRun {
  return { reportId, noted: noted ?? { age: null, gender: null, studyName: null }, startedAt: Date.now() };
}

export interface PipelineOptions {
  /**
   * A first generation gives the report its details only once both gender and study are known;
   * a resume merges whatever the extractor reports.
   */
  resume: boolean;
  onDone(data: DoneData): void;
  onError(message: string): void;
}

const TEMPLATE_NODES = new Set(['select_template', 'hitl_template', 'template_gen']);

const known = (value: string | undefined): string | null => (value === undefined || value.trim() === '' ? null : value);

/** The study name from the extractor, unless it says it found none. */
function notedStudy(output: NodeOutput): string | null {
  const name = known(output.template?.mod_study_name);
  return name !== null && name.trim().toLowerCase() === 'not mentioned' ? null : name;
}

/** The pipeline's finished text: the baseline for edits, shown once the reveal allows. */
export function applyFinalText(ctx: GenerationContext, raw: string): void {
  const text = ctx.deps.normalize(raw);
  ctx.set((s) => ({
    generatedText: text,
    editCount: 0,
    progressiveWaiting: false,
    currentReport: s.currentReport ? { ...s.currentReport, restructure_report: raw } : s.currentReport,
    phased: { ...s.phased, loadingSection: null },
  }));
  ctx.reveal.finalText(text);
}

/** Ends waiting after a stream error, keeping whatever text is on screen. */
export function endWaiting(ctx: GenerationContext): void {
  ctx.set((s) => ({ progressiveWaiting: false, phased: { ...s.phased, loadingSection: null } }));
}

/** The pipeline asks a question: the panel shows its card until it is answered or cancelled. */
export function showInterrupt(ctx: GenerationContext, run: PipelineRun, event: InterruptEventData): void {
  const { deps, log } = ctx;
  ctx.set((s) => ({ progressiveWaiting: false, generating: false, phased: { ...s.phased, loadingSection: null } }));
  try {
    deps.invoke('set_floater_report_mode', { enabled: true }).catch((error: unknown) => {
      log.error('Failed to expand for interrupt:', error);
    });
  } catch (error) {
    log.error('Failed to expand for interrupt:', error);
  }
  const reportId = event.report_id || run.reportId;
  let data = event.interrupt_data;
  if (isTemplateSelection(data)) {
    deps.tracker.interruptShown(reportId, 'template_selection');
  } else {
    deps.tracker.interruptShown(reportId, 'age_gender_study');
    data = { ...data, current_transcript: data.current_transcript || ctx.state().transcript };
  }
  ctx.set({ interrupt: { reportId, data, noted: { ...run.noted } } });
}

export function pipelineCallbacks(ctx: GenerationContext, run: PipelineRun, options: PipelineOptions): StreamCallbacks {
  const { deps } = ctx;

  const updateReport = (change: (report: CurrentReport) => CurrentReport) =>
    ctx.set((s) => (s.currentReport ? { currentReport: change(s.currentReport) } : {}));

  function extractor(output: NodeOutput): void {
    const age = output.patient_metadata?.age;
    const gender = known(output.patient_metadata?.gender);
    const study = notedStudy(output);
    if (age !== undefined && age !== 0) run.noted.age = age;
    if (gender !== null && gender !== '*') run.noted.gender = gender;
    if (study !== null) run.noted.studyName = study;

    if (options.resume) {
      updateReport((report) => ({
        ...report,
        report_id: run.reportId || report.report_id,
        patient_metadata: { ...report.patient_metadata, ...output.patient_metadata },
        template: { ...report.template, ...output.template },
      }));
    } else if (run.noted.gender !== null && run.noted.studyName !== null) {
      ctx.set({
        currentReport: {
          report_id: run.reportId,
          status: 'generating',
          patient_metadata: output.patient_metadata,
          template: output.template,
        },
      });
    }
  }

  function templateStep(node: string, output: NodeOutput): void {
    const template = output.template;
    if (!template) return;
    ctx.mergeTemplate(template);
    if (node === 'select_template' && run.reportId) {
      deps.tracker.templateAutoMatched(
        run.reportId,
        template.id ?? 0,
        template.name ?? '',
        template.selector_confidence ?? 0,
        template.mod_study_name,
      );
    }
  }

  return {
    onReportId(reportId) {
      run.reportId = reportId;
      ctx.set((s) => ({
        currentReport: s.currentReport ? { ...s.currentReport, report_id: reportId } : { report_id: reportId, status: 'generating' },
      }));
    },

    onNodeComplete(node, output) {
      ctx.set((s) => ({ stage: advancedStage(s.stage, node) }));
      if (node === 'extractor') extractor(output);
      else if (TEMPLATE_NODES.has(node)) templateStep(node, output);
      else if (node === 'format_and_store' && typeof output.restructure_report === 'string') {
        applyFinalText(ctx, output.restructure_report);
      }
    },

    onReportShell: (data) => ctx.reveal.reportShell(data.prose),
    onObservationLine: (data) => ctx.reveal.observationLine(data.content),
    onObservationsDone: (data) => ctx.reveal.observationsDone(data.prose),
    onImpressionAdvice: (data) => ctx.reveal.impressionAdvice(data.prose),

    onInterrupt: (event) => showInterrupt(ctx, run, event),

    onDone(data) {
      if (data.report_id && run.reportId === 0) {
        run.reportId = data.report_id;
        updateReport((report) => (report.report_id === 0 ? { ...report, report_id: data.report_id ?? 0 } : report));
      }
      options.onDone(data);
    },

    onError(message) {
      endWaiting(ctx);
      options.onError(message);
    },
  };
}
