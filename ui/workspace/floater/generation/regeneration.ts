/**
 * Regenerating a report that is already on screen: section by section from a dictated
 * instruction (falling back to a whole-report rebuild when the server plans one), and the whole
 * report again with another template.
 */
import type { StreamCallbacks, StreamEnding } from '../../../services/report';
import { emptyPhased, emptySurgical, type FloaterState } from '../floaterState';
import type { GenerationContext } from './context';
import { endWaiting } from './pipelineCallbacks';
import { advancedStage } from './stages';
import type { SectionRegeneration, SectionRegenerationView } from './types';

export const DIFFERENCE_DISPLAY_MS = 10_000;

/** The part of the transcript dictated since the last generation, without the "; " that separates it. */
export function instructionFrom(transcript: string, lastGenerated: string): string {
  const added = lastGenerated !== '' && transcript.startsWith(lastGenerated) ? transcript.slice(lastGenerated.length) : transcript;
  return added.replace(/^[;\s]+/, '').trim();
}

const clearedSurgical = (): Partial<FloaterState> => ({ surgical: emptySurgical(), displayText: null });

export interface Regeneration {
  surgical(): Promise<void>;
  changeTemplate(templateId: number): Promise<void>;
  /** Ends a difference display at once, as its timer would (before anything else changes the text). */
  settleDifferenceDisplay(): void;
  dispose(): void;
}

export function createRegeneration(ctx: GenerationContext): Regeneration {
  const { deps, log } = ctx;
  /** What the pending difference display does when it ends; null when none is pending. */
  let displayEnd: (() => void) | null = null;

  function settleDifferenceDisplay(): void {
    const end = displayEnd;
    if (!end) return;
    deps.differenceDisplay.cancel();
    end();
  }

  function drawView(view: SectionRegenerationView, workingText: string): void {
    ctx.set({
      displayText: view.displayed,
      surgical: { regeneratingSections: view.regenerating, added: view.added, removed: view.removed, workingText },
    });
  }

  /**
   * Shows what changed for a while, then makes the regenerated text the report text. Nothing is
   * applied when the report on screen is no longer the one that was regenerated.
   */
  function showDifferences(reportId: number, sections: SectionRegeneration, storedText: string | null): void {
    const result = sections.finish();
    // The text the server stored is the report from now on; the sections applied one by one only
    // stand in for it when it did not come (a section the report did not have yet is only in it).
    const finalText = storedText ?? result.workingText;
    if (result.changedSections.length === 0) {
      ctx.set({ ...clearedSurgical(), reportText: finalText });
      return;
    }
    try {
      deps.tracker.reportEdited(reportId, result.changedSections);
    } catch {
      // The usage post is best-effort.
    }
    drawView({ ...result.view, regenerating: [] }, result.workingText);
    const end = () => {
      displayEnd = null;
      if (ctx.state().currentReport?.report_id !== reportId) return;
      ctx.set({ ...clearedSurgical(), reportText: finalText });
    };
    displayEnd = end;
    deps.differenceDisplay.show(() => {
      if (displayEnd === end) end();
    }, DIFFERENCE_DISPLAY_MS);
  }

  /**
   * The whole report again in a template. Resolves true when the stream ended with "done". When
   * it fails before any text arrived, the text from before comes back, so a failure never
   * leaves an empty report where there was one.
   */
  async function fullRegeneration(
    reportId: number,
    userId: string,
    templateId: number,
    previousText: string,
    texts: { streamError: string; failed: string; asGenerated: boolean },
  ): Promise<void> {
    let received = false;
    const callbacks: StreamCallbacks = {
      onReportId: () => {},
      onNodeComplete(node, output) {
        ctx.set((s) => ({ stage: advancedStage(s.stage, node) }));
        if (output.template) ctx.mergeTemplate(output.template);
        if (node === 'format_and_store' && typeof output.restructure_report === 'string') {
          received = true;
          const text = deps.normalize(output.restructure_report);
          ctx.set(texts.asGenerated ? { reportText: text, generatedText: text, editCount: 0 } : { reportText: text });
          endWaiting(ctx);
        }
      },
      onInterrupt: () => log.warn(texts.streamError, 'unexpected question'),
      onDone() {
        void ctx.fetchVersions(reportId);
        void ctx.validate(reportId);
        ctx.announce();
      },
      onError(message) {
        log.error(texts.streamError, message);
      },
    };
    try {
      await ctx.stream((batched) => deps.reportService.fullRegenerateStream(reportId, userId, templateId, batched), callbacks);
    } catch (error) {
      log.error(texts.failed, error);
    } finally {
      endWaiting(ctx);
      if (!received && ctx.state().reportText === '' && ctx.state().currentReport?.report_id === reportId) {
        ctx.set({ reportText: previousText });
      }
    }
  }

  async function surgical(): Promise<void> {
    const s = ctx.state();
    const reportId = ctx.reportId();
    const userId = deps.userId();
    const blocked = !reportId
      ? 'no report'
      : s.transcript.trim() === ''
        ? 'empty transcript'
        : !userId
          ? 'no user'
          : s.generating
            ? 'a generation runs'
            : null;
    if (blocked !== null || !reportId || !userId) {
      log.warn('[Regen] Blocked:', blocked);
      return;
    }

    const instruction = instructionFrom(s.transcript, s.lastGeneratedTranscript);
    ctx.set((st) => ({
      generating: true,
      surgicalRegenerating: true,
      lastGeneratedTranscript: st.transcript,
      instructionHistory: instruction === '' ? st.instructionHistory : [...st.instructionHistory, instruction],
    }));
    deps.tracker.transcriptReceived(s.transcript.length, ctx.studyName());
    settleDifferenceDisplay();

    try {
      const baseline = ctx.state().reportText;
      ctx.set({
        undoStack: [],
        redoStack: [],
        validationResults: [],
        displayText: baseline,
        surgical: { ...emptySurgical(), workingText: baseline },
      });
      await ctx.releaseMicrophone();

      // The view may change while the regeneration is being set up, before `regen` is assigned.
      let made: SectionRegeneration | null = null;
      const regen = deps.createSectionRegeneration(baseline, (view) => drawView(view, made ? made.workingText() : baseline));
      made = regen;
      const redraw = () => drawView(regen.view(), regen.workingText());
      let storedText: string | null = null;

      const callbacks: StreamCallbacks = {
        onReportId: () => {},
        onNodeComplete(node, output) {
          if (node === 'format_and_store' && typeof output.restructure_report === 'string') {
            storedText = deps.normalize(output.restructure_report);
            ctx.set({ reportText: storedText });
          }
        },
        onChangeAnalysis(data) {
          regen.handlers.onChangeAnalysis(data);
          redraw();
        },
        onFullRebuildRedirect() {
          regen.handlers.onFullRebuildRedirect();
        },
        onSectionComplete(data) {
          regen.handlers.onSectionComplete(data);
          redraw();
        },
        onInterrupt: () => log.warn('Surgical regeneration error:', 'unexpected question'),
        onDone(data) {
          ctx.set((st) => ({
            surgicalRegenerating: false,
            surgical: { ...st.surgical, regeneratingSections: [] },
          }));
          if (!regen.fullRebuildNeeded()) {
            void ctx.fetchVersions(reportId);
            void ctx.validate(reportId);
          }
          ctx.announce();
          showDifferences(data.report_id ?? reportId, regen, storedText);
        },
        onError(message) {
          log.error('Surgical regeneration error:', message);
          ctx.set({ ...clearedSurgical(), surgicalRegenerating: false, progressiveWaiting: false });
        },
      };

      const ending: StreamEnding = await ctx.stream(
        (batched) => deps.reportService.surgicalRegenerateStream(instruction === '' ? s.transcript : instruction, reportId, userId, batched),
        callbacks,
      );

      if (ending === 'done' && regen.fullRebuildNeeded()) {
        const templateId = ctx.state().currentReport?.template?.id;
        ctx.set({ ...clearedSurgical(), surgicalRegenerating: false });
        if (typeof templateId !== 'number' || templateId <= 0) {
          // The report stays as it is: without a template nothing can be rebuilt.
          log.error('No template ID available for full rebuild');
          return;
        }
        const previousText = ctx.state().reportText;
        ctx.set({ reportText: '', progressiveWaiting: true, stage: null });
        await fullRegeneration(reportId, userId, templateId, previousText, {
          streamError: 'Full rebuild regeneration error:',
          failed: 'Surgical regeneration failed:',
          asGenerated: false,
        });
      }
    } catch (error) {
      log.error('Surgical regeneration failed:', error);
      ctx.set({ ...clearedSurgical(), progressiveWaiting: false });
    } finally {
      ctx.set({ generating: false, surgicalRegenerating: false });
    }
  }

  async function changeTemplate(templateId: number): Promise<void> {
    const s = ctx.state();
    const reportId = ctx.reportId();
    const userId = deps.userId();
    if (!reportId || !userId || s.generating) {
      log.warn('[TemplateChange] Blocked:', !reportId ? 'no report' : !userId ? 'no user' : 'a generation runs');
      return;
    }
    settleDifferenceDisplay();
    const previousText = ctx.state().reportText;
    deps.tracker.reportRegenerated(reportId, 'full', ctx.studyName());
    ctx.reveal.reset();
    ctx.set((st) => ({
      regenerationCount: st.regenerationCount + 1,
      generating: true,
      undoStack: [],
      redoStack: [],
      reportText: '',
      phased: emptyPhased(),
      progressiveWaiting: true,
      stage: null,
      viewedVersionId: null,
      validationResults: [],
    }));
    try {
      await ctx.releaseMicrophone();
      await fullRegeneration(reportId, userId, templateId, previousText, {
        streamError: 'Full regeneration error:',
        failed: 'Full regeneration failed:',
        asGenerated: true,
      });
    } finally {
      ctx.set({ generating: false });
    }
  }

  return {
    surgical,
    changeTemplate,
    settleDifferenceDisplay,
    dispose() {
      displayEnd = null;
      deps.differenceDisplay.cancel();
    },
  };
}
