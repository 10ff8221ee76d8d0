/**
 * The floating panel's generation controller: starts a report from the dictation, answers the
 * pipeline's questions, regenerates on request, saves the result and keeps its versions and
 * validation up to date. It works on the page state only; it never throws to the page, and a
 * failure ends the busy states while the text on screen stays.
 */
import { isTemplateSelection, type DoneData } from '../../../services/report';
import { emptyPhased, emptySurgical, type CurrentReport, type FloaterVersion } from '../floaterState';
import { createGenerationContext } from './context';
import { endWaiting, newRun, pipelineCallbacks, type PipelineRun } from './pipelineCallbacks';
import { createRegeneration } from './regeneration';
import type { FloaterGeneration, FloaterGenerationDeps } from './types';

export { progressLabel, stageOrder } from './stages';
export type { FloaterGeneration, FloaterGenerationDeps } from './types';

/** How long after a generation its text is saved, so the stored report matches the panel. */
export const POST_GENERATION_SAVE_MS = 500;

function latestOf(versions: FloaterVersion[]): FloaterVersion | null {
  return versions.reduce<FloaterVersion | null>((best, v) => (best === null || v.version_number > best.version_number ? v : best), null);
}

export function createFloaterGeneration(deps: FloaterGenerationDeps): FloaterGeneration {
  const ctx = createGenerationContext(deps);
  const { log, reveal } = ctx;
  const regeneration = createRegeneration(ctx);
  const saveTimers = new Set<ReturnType<typeof setTimeout>>();
  let updateWanted = false;
  /** The editable text while an older version is on show, so going back loses no edit. */
  let latestText: { reportId: number | null; text: string } | null = null;

  function blockedReason(): string | null {
    const s = ctx.state();
    if (s.transcript.trim() === '') return 'empty transcript';
    if (!deps.userId()) return 'no user';
    if (s.generating) return 'a generation runs';
    return null;
  }

  async function saveGenerated(reportId: number): Promise<void> {
    const s = ctx.state();
    // A new case, a new generation or an older version on screen must not overwrite this report.
    if (s.currentReport?.report_id !== reportId || s.viewedVersionId !== null) return;
    if (s.reportText !== '') {
      log.log('[AUTO-SAVE] persisting generated report');
      try {
        await deps.reportService.updateReport(reportId, { restructure_report: s.reportText });
        deps.tracker.reportSaved(reportId, false);
      } catch (error) {
        log.error('[AUTO-SAVE] failed to persist generated report:', error);
      }
    }
    await ctx.fetchVersions(reportId);
  }

  function scheduleSave(reportId: number): void {
    const timer = setTimeout(() => {
      saveTimers.delete(timer);
      // Saving half-revealed lines would store a cut report: wait for the last line.
      reveal.afterReveal(() => void saveGenerated(reportId));
    }, POST_GENERATION_SAVE_MS);
    saveTimers.add(timer);
  }

  function generationDone(run: PipelineRun, data: DoneData): void {
    const reportId = data.report_id;
    if (reportId) {
      deps.tracker.reportGenerationCompleted(reportId, Date.now() - run.startedAt, ctx.studyName());
      scheduleSave(reportId);
      void ctx.validate(reportId);
    }
    ctx.announce();
  }

  function resumeDone(run: PipelineRun, data: DoneData): void {
    const reportId = data.report_id || run.reportId;
    if (reportId) {
      void ctx.fetchVersions(reportId);
      void ctx.validate(reportId);
    }
    ctx.announce();
  }

  /** A new run of the pipeline over an empty report area. */
  function startFresh(): void {
    regeneration.settleDifferenceDisplay();
    reveal.reset();
    latestText = null;
    ctx.set({
      generating: true,
      progressiveWaiting: true,
      reportText: '',
      displayText: null,
      surgical: emptySurgical(),
      phased: emptyPhased(),
      stage: null,
    });
  }

  async function generate(): Promise<void> {
    const blocked = blockedReason();
    const userId = deps.userId();
    if (blocked !== null || !userId) {
      log.warn('[Generate] Blocked:', blocked);
      return;
    }
    const transcript = ctx.state().transcript;
    startFresh();
    ctx.set({
      lastGeneratedTranscript: transcript,
      instructionHistory: [transcript],
      undoStack: [],
      redoStack: [],
      generatedText: '',
      editCount: 0,
      regenerationCount: 0,
      versions: [],
      validationResults: [],
      interrupt: null,
    });
    const run = newRun();
    deps.tracker.setUserId(userId);
    deps.tracker.transcriptReceived(transcript.length);
    deps.tracker.reportGenerationStarted();
    try {
      await ctx.releaseMicrophone();
      ctx.set({ currentReport: { report_id: 0, status: 'generating' }, viewedVersionId: null });
      try {
        await deps.enterReportMode();
      } catch (error) {
        log.error('Failed to enter report mode:', error);
      }
      await ctx.stream(
        (callbacks) => deps.reportService.generateReportStream(transcript, userId, callbacks),
        pipelineCallbacks(ctx, run, {
          resume: false,
          onDone: (data) => generationDone(run, data),
          onError(message) {
            deps.tracker.reportGenerationError(run.reportId || null, 'stream_error');
            log.error('Stream error:', message);
          },
        }),
      );
    } catch (error) {
      log.error('Generate report failed:', error);
      endWaiting(ctx);
    } finally {
      ctx.set({ generating: false });
    }
  }

  /** The pending question, unless nothing is pending or a generation runs. */
  function pendingQuestion(action: string) {
    const s = ctx.state();
    if (s.interrupt === null || s.generating) {
      log.warn(`[Interrupt] ${action} ignored:`, s.interrupt === null ? 'no question' : 'a generation runs');
      return null;
    }
    return s.interrupt;
  }

  async function proceedWithDetails(studyName: string, gender: string): Promise<void> {
    const pending = pendingQuestion('Proceed');
    if (!pending) return;
    const study = studyName.trim();
    const sex = gender.trim().toLowerCase();
    // A detail left blank is left out, rather than sent as "Patient is ." to the pipeline.
    const prefix = (sex ? `Patient is ${sex}. ` : '') + (study ? `Study: ${study}. ` : '');
    const transcript = prefix + ctx.state().transcript;
    const previous = ctx.state().currentReport;
    const report: CurrentReport = {
      ...previous,
      report_id: pending.reportId,
      status: 'generating',
      patient_metadata: { ...previous?.patient_metadata, gender: sex },
      template: { ...previous?.template, mod_study_name: study },
    };
    startFresh();
    ctx.set({
      transcript,
      lastGeneratedTranscript: transcript,
      instructionHistory: [transcript],
      caret: transcript.length,
      currentReport: report,
      interrupt: null,
    });
    deps.showPanelEnter();
    const run = newRun(pending.reportId, pending.noted);
    try {
      await ctx.stream(
        (callbacks) => deps.reportService.resumeAgeGenderStudyStream(pending.reportId, transcript, callbacks),
        pipelineCallbacks(ctx, run, {
          resume: true,
          onDone: (data) => resumeDone(run, data),
          onError: (message) => log.error('Resume stream error:', message),
        }),
      );
    } catch (error) {
      log.error('Resume after interrupt failed:', error);
      endWaiting(ctx);
    } finally {
      ctx.set({ generating: false });
    }
  }

  async function chooseTemplate(templateId: number, templateName?: string): Promise<void> {
    const pending = pendingQuestion('Template choice');
    if (!pending) return;
    const question = isTemplateSelection(pending.data) ? pending.data : null;
    const suggested = question?.filtered_templates.find((t) => t.id === templateId);
    const study = question?.study_name || ctx.studyName();
    deps.tracker.templateManuallySelected(pending.reportId, null, templateId, suggested?.name ?? templateName ?? '', study);
    const report = ctx.state().currentReport ?? { report_id: pending.reportId, status: 'generating' };
    startFresh();
    ctx.set({ currentReport: report, interrupt: null });
    deps.showPanelEnter();
    const run = newRun(pending.reportId, pending.noted);
    try {
      await ctx.stream(
        (callbacks) => deps.reportService.resumeTemplateSelectionStream(pending.reportId, templateId, callbacks),
        pipelineCallbacks(ctx, run, {
          resume: true,
          onDone: (data) => resumeDone(run, data),
          onError: (message) => log.error('Resume template selection stream error:', message),
        }),
      );
    } catch (error) {
      log.error('Resume after template selection failed:', error);
      endWaiting(ctx);
    } finally {
      ctx.set({ generating: false });
    }
  }

  async function cancelInterrupt(): Promise<void> {
    const pending = ctx.state().interrupt;
    if (pending === null) return;
    deps.tracker.interruptCancelled(
      pending.reportId,
      isTemplateSelection(pending.data) ? 'template_selection_input' : 'age_gender_study_input',
    );
    ctx.set({ interrupt: null, generating: false, progressiveWaiting: false, currentReport: null, mode: 'expanded' });
    try {
      await deps.invoke('set_floater_report_mode', { enabled: false });
    } catch (error) {
      log.error('Failed to shrink window after cancel:', error);
    }
  }

  /** Runs the wanted update when there is new dictation to apply; otherwise the wish is dropped. */
  function runUpdate(): void {
    const s = ctx.state();
    const transcript = s.transcript.trim();
    if (s.generating || transcript === '' || transcript === s.lastGeneratedTranscript.trim()) return;
    void regeneration.surgical();
  }

  function requestUpdate(isRecording: boolean): void {
    if (ctx.state().generating) return;
    ctx.set({ tab: 'report' });
    if (isRecording) {
      updateWanted = true;
      deps.stopRecordingForUpdate();
      return;
    }
    updateWanted = false;
    runUpdate();
  }

  function recordingSettled(): void {
    if (!updateWanted || deps.engine.isRecording()) return;
    updateWanted = false;
    runUpdate();
  }

  async function regenerateFromExpanded(): Promise<void> {
    const blocked = blockedReason();
    if (blocked !== null) {
      log.warn('[RegenExpanded] Blocked:', blocked);
      return;
    }
    try {
      if (deps.engine.isRecording()) await deps.engine.stopRecording();
    } catch (error) {
      log.warn('[RegenExpanded] Stopping the recording failed:', error);
    }
    let entered: boolean;
    try {
      entered = await deps.enterReportMode();
    } catch (error) {
      log.error('Failed to enter report mode:', error);
      return;
    }
    if (!entered) {
      log.error('Failed to enter report mode:', 'the panel did not change mode');
      return;
    }
    await regeneration.surgical();
  }

  function showLatest(): void {
    const s = ctx.state();
    if (s.viewedVersionId === null) return;
    const latest = latestOf(s.versions);
    const kept = latestText !== null && latestText.reportId === (s.currentReport?.report_id ?? null) ? latestText.text : null;
    latestText = null;
    ctx.set({
      undoStack: [],
      redoStack: [],
      viewedVersionId: null,
      reportText: kept ?? (latest ? deps.normalize(latest.content) : s.reportText),
    });
  }

  function selectVersion(versionId: number): void {
    const s = ctx.state();
    if (s.generating) return;
    const version = s.versions.find((v) => v.version_id === versionId);
    if (!version) return;
    if (version === latestOf(s.versions)) {
      showLatest();
      return;
    }
    if (s.viewedVersionId === null) latestText = { reportId: s.currentReport?.report_id ?? null, text: s.reportText };
    ctx.set({ undoStack: [], redoStack: [], viewedVersionId: versionId, reportText: deps.normalize(version.content) });
  }

  async function loadTemplates(): Promise<void> {
    try {
      ctx.set({ templates: await deps.loadTemplateChoices() });
    } catch (error) {
      log.error('Failed to load templates:', error);
    }
  }

  return {
    generate,
    proceedWithDetails,
    chooseTemplate,
    cancelInterrupt,
    requestUpdate,
    recordingSettled,
    regenerateFromExpanded,
    surgicalRegenerate: () => regeneration.surgical(),
    changeTemplate: (templateId) => regeneration.changeTemplate(templateId),
    fetchVersions: () => ctx.fetchVersions(),
    selectVersion,
    backToLatest: showLatest,
    validate: () => ctx.validate(),
    loadTemplates,
    dispose() {
      for (const timer of saveTimers) clearTimeout(timer);
      saveTimers.clear();
      reveal.dispose();
      regeneration.dispose();
      ctx.dispose();
    },
  };
}
