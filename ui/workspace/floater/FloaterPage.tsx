/**
 * The floating panel's page: a pill while idle, a live dictation bubble while dictating, and the
 * report dock once a report exists. It floats over the radiologist's reporting system, so every
 * action works without taking the focus from it: clean Alt taps start and stop dictation, Alt+C
 * generates, and the report is copied from here.
 */
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { emit, invoke, listen } from '../../core/host';
import { useDialog } from '../../core/app/DialogProvider';
import { activeProfileOf, useSafeCopyStore } from '../../services/safeCopy';
import { copyQuestionOptions, guardChoicePayload, mayCopy, openFindings, reportKeyOf, useGuardDecisions } from '../report/guard/guardState';
import { findMeaningChanges } from '../report/guard/meaningGuard';
import { loadTemplateText } from '../report/guard/templateText';
import { useMeaningGuard } from '../report/guard/useMeaningGuard';
import { pasteContent } from '../report/paste/pasteFormat';
import { eventTracker } from '../../core/events/eventTracker';
import { editRatio } from '../../core/events/eventTracker';
import { settings } from '../../core/settings';
import { getSpeechEngine, useDictationBinding } from '../../dictation/engine';
import { DictationMetrics, RenderRateCounter, dictationLog } from '../../dictation/vendor';
import { handleMicShortcutKey, useMicShortcut } from '../../dictation/shortcuts';
import { dictationLatency } from '../../dictation/latency';
import { installVendorSpeechEngine } from '../../dictation/windowEngine';
import { isTemplateSelection, reportService } from '../../services/report';
import { validatorService, buildValidationFlags } from '../../services/validator';
import { loadTemplateChoices, TEMPLATES_UPDATED_EVENT } from '../../services/templates';
import { createSectionRegeneration, DifferenceDisplay } from '../report/sectionRegeneration';
import { warmUpReportFonts } from './panel/fontWarmUp';
import { normalizeReportText } from './panel/normalizeReportText';
import { ReportPanel } from './panel/ReportPanel';
import { DictationBubble } from './panel/DictationBubble';
import { MissingDetailsCard } from './panel/MissingDetailsCard';
import { TemplateSelectionCard } from './panel/TemplateSelectionCard';
import { createFloaterGeneration, progressLabel } from './generation';
import { useAfterPaint } from './useAfterPaint';
import { initialFloaterState, resetFloaterState, useFloaterStore, type FloaterState } from './floaterState';
import { appendAsInstruction, appendPending, insertIntoReport, insertIntoTranscript, newFinalChunk } from './dictationText';
import { createOptionTapReader } from './optionTaps';
import { ReportEdits } from './reportEdits';
import { writeReportToClipboard } from './clipboardWrite';
import { anchorFromWindow, clampAnchor, dockLayout, expandedHeight, needsResize, type WindowGeometry } from './windowShape';
import { createDragWatch } from './dragWatcher';
import { DRAFT_WRITE_DELAY_MS, draftOf, readDraft, writeDraft } from './floaterDraft';
import { CollapsedPill } from './CollapsedPill';
import { ControlPill, ReportControlPill } from './ControlPill';
import './floater.css';

installVendorSpeechEngine();

const COPIED_MS = 1800;
const EXPAND_MS = 400;
const PANEL_ENTER_MS = 450;
const PANEL_EXIT_MS = 250;
const RESIZE_DEBOUNCE_MS = 300;

const store = useFloaterStore;
const get = () => store.getState();
const set = (partial: Partial<FloaterState> | ((s: FloaterState) => Partial<FloaterState>)) => store.setState(partial);

async function readWindowGeometry(): Promise<WindowGeometry> {
  const [position, size, scale, monitor] = await Promise.all([
    invoke<{ x: number; y: number }>('core:window|outer_position'),
    invoke<{ width: number; height: number }>('core:window|outer_size'),
    invoke<number>('core:window|scale_factor'),
    invoke<{ position: { x: number; y: number } } | null>('core:window|current_monitor'),
  ]);
  return {
    outer: { x: position.x, y: position.y, width: size.width, height: size.height },
    monitor: monitor ? monitor.position : { x: 0, y: 0 },
    scale,
  };
}

export default function FloaterPage({ userId }: { userId: string }) {
  const state = useFloaterStore();
  const [restoreCaret, setRestoreCaret] = useState<number | null>(null);
  const edits = useMemo(
    () => new ReportEdits({ store, save: (reportId, text) => reportService.updateReport(reportId, { restructure_report: text }) }),
    [],
  );

  /** New final words from the engine: into the report at its caret, or into the transcript. */
  const takeFinalText = (full: string) => {
    const s = get();
    if (full === s.lastFinalTranscript) return;
    const chunk = newFinalChunk(s.lastFinalTranscript, full);
    set({ lastFinalTranscript: full });
    if (chunk.trim() === '') return;
    if (s.mode === 'report' && s.dictationTarget === 'report') {
      dictationLog('transcript', `final chunk → report (${s.mode})`);
      const placed = insertIntoReport(s.reportText, s.reportCaret, chunk);
      set({ transcript: appendAsInstruction(s.transcript, chunk), reportCaret: placed.caret });
      edits.change(placed.text);
      setRestoreCaret(placed.caret);
      return;
    }
    dictationLog('transcript', `final chunk → transcript (${s.mode})`);
    const placed = insertIntoTranscript(s.transcript, s.caret, chunk, s.lastGeneratedTranscript);
    set({ transcript: placed.text, caret: placed.caret });
  };
  const binding = useDictationBinding({ userId, autoInitialize: true, onTranscriptUpdate: (full) => takeFinalText(full) });
  const dialog = useDialog();
  // The guard checks the report against everything dictated for it (first dictation, answers to
  // questions, update instructions and what was dictated into the report itself). It reads the
  // whole report, so when a generation ends it starts after the frame that shows the report.
  const guardActive = useAfterPaint(!state.generating && state.displayText === null && state.viewedVersionId === null);
  const guard = useMeaningGuard({
    dictation: state.transcript,
    report: state.reportText,
    templateId: state.currentReport?.template?.id,
    reportKey: reportKeyOf(state.currentReport?.report_id),
    active: guardActive,
  });
  const engine = getSpeechEngine().service;
  const micShortcut = useMicShortcut();

  const busyTransition = useRef(false);
  const recordingStartedAt = useRef(0);
  const lastSentHeight = useRef<number | null>(null);
  const bubbleRef = useRef<HTMLDivElement>(null);
  const [windowSize, setWindowSize] = useState(() => ({ width: window.innerWidth, height: window.innerHeight }));
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const renderCounter = useRef<RenderRateCounter | null>(null);

  // Handlers registered once read the current binding through this reference.
  const bindingRef = useRef(binding);
  useLayoutEffect(() => {
    bindingRef.current = binding;
  });

  useEffect(() => {
    renderCounter.current = new RenderRateCounter('FloaterPage');
    return () => renderCounter.current?.stop();
  }, []);
  useEffect(() => {
    renderCounter.current?.count();
  });

  const differenceDisplay = useMemo(() => new DifferenceDisplay(), []);

  // ---- Modes ----------------------------------------------------------------------------------

  const enterReportMode = useCallback(async (): Promise<boolean> => {
    let anchor: { x: number; y: number };
    try {
      anchor = anchorFromWindow(await readWindowGeometry());
    } catch (error) {
      console.warn('[REPORT-ANCHOR] failed to read floater position:', error);
      anchor = { x: window.innerWidth / 2, y: window.innerHeight / 2 };
    }
    try {
      await invoke('set_floater_report_mode', { enabled: true });
    } catch (error) {
      console.error('Failed to enter report mode:', error);
      return false;
    }
    busyTransition.current = true;
    set({ reportAnchor: anchor, transition: 'panel-enter', mode: 'report' });
    setTimeout(() => {
      set({ transition: '' });
      busyTransition.current = false;
    }, PANEL_ENTER_MS);
    return true;
  }, []);

  const expand = useCallback(async () => {
    set({ transition: 'expand-from-collapsed', mode: 'expanded' });
    setTimeout(() => set({ transition: '' }), EXPAND_MS);
    try {
      await invoke('toggle_floater', { expanded: true });
    } catch (error) {
      console.error('Failed to expand floater:', error);
    }
  }, []);

  const collapse = useCallback(async () => {
    try {
      await invoke('toggle_floater', { expanded: false });
      set({ mode: 'collapsed' });
    } catch (error) {
      console.error('Failed to collapse floater:', error);
    }
  }, []);

  const minimizeReport = useCallback(() => {
    if (busyTransition.current) return;
    busyTransition.current = true;
    set({ transition: 'panel-exit' });
    setTimeout(() => {
      void invoke('toggle_floater', { expanded: false })
        .catch((error: unknown) => console.error('[MINIMIZE-REPORT] collapse failed:', error))
        .finally(() => {
          set({ mode: 'collapsed', transition: '' });
          busyTransition.current = false;
        });
    }, PANEL_EXIT_MS);
  }, []);

  // ---- Recording ------------------------------------------------------------------------------

  const studyName = () => get().currentReport?.template?.mod_study_name ?? null;

  /** Sets everything a start needs and warm-resumes, else cold-starts. Answers whether it was warm. */
  const beginRecording = useCallback((tag: string): boolean => {
    const s = get();
    DictationMetrics.pressStart();
    set({ lastFinalTranscript: s.transcript, everRecorded: true });
    engine.setFullTranscript(s.transcript);
    if (bindingRef.current.resumeRecording()) {
      dictationLatency.noteStart('warm');
      dictationLog(tag, 'start: warm resume');
      return true;
    }
    dictationLatency.noteStart('cold');
    dictationLog(tag, 'start: cold start');
    void bindingRef.current.startRecording();
    return false;
  }, [engine]);

  /** Ends recording by a warm pause when possible, else by a full stop that keeps pending words. */
  const endRecording = useCallback(async (tag: string) => {
    DictationMetrics.stopStart();
    if (bindingRef.current.pauseRecording()) {
      dictationLog(tag, 'stop: warm pause');
      return;
    }
    dictationLog(tag, 'stop: full stop');
    const pending = bindingRef.current.interimTranscript;
    if (pending.trim() !== '') {
      set((s) => ({ transcript: appendPending(s.transcript, pending) }));
      engine.setFullTranscript(get().transcript);
      set({ lastFinalTranscript: get().transcript });
    }
    await bindingRef.current.stopRecording();
  }, [engine]);

  const recordStop = useCallback((withStudy: boolean) => {
    const length = get().transcript.length;
    const study = withStudy ? studyName() : undefined;
    eventTracker.recordingStopped(Date.now() - recordingStartedAt.current, length, study);
    eventTracker.transcriptReceived(length, study);
  }, []);

  const pillToggle = useCallback(async () => {
    if (bindingRef.current.isRecording) {
      recordStop(false);
      await endRecording('toggle');
      return;
    }
    eventTracker.recordingStarted();
    recordingStartedAt.current = Date.now();
    set((s) => ({ caret: Math.max(0, Math.min(s.caret, s.transcript.length)) }));
    const wasCollapsed = get().mode === 'collapsed';
    beginRecording('toggle');
    if (wasCollapsed) await expand();
  }, [beginRecording, endRecording, expand, recordStop]);

  const reportToggle = useCallback(async (fromFooter: boolean) => {
    if (bindingRef.current.isRecording) {
      recordStop(true);
      await endRecording('footer');
      return;
    }
    recordingStartedAt.current = Date.now();
    eventTracker.recordingStarted(studyName());
    if (fromFooter) {
      set((s) => ({ tab: 'dictation', caret: s.transcript.length, dictationTarget: 'transcript' }));
    } else {
      set((s) => ({
        caret: Math.min(Math.max(s.caret, s.lastGeneratedTranscript.length), s.transcript.length),
      }));
    }
    beginRecording('footer');
  }, [beginRecording, endRecording, recordStop]);

  // ---- Generation -----------------------------------------------------------------------------

  const generation = useMemo(
    () =>
      // The controller calls these functions from stream and user events only, never while drawing.
      // eslint-disable-next-line react-hooks/refs
      createFloaterGeneration({
        store,
        reportService,
        validateReport: (reportId) => validatorService.validateReport({ report_id: reportId }),
        loadTemplateChoices: () => loadTemplateChoices(undefined, { untilTotal: true }),
        tracker: eventTracker,
        emitAll: (event) => emit(event),
        invoke: (cmd, args) => invoke(cmd, args),
        enterReportMode,
        showPanelEnter: () => {
          set({ mode: 'report', transition: 'panel-enter' });
          setTimeout(() => set({ transition: '' }), PANEL_ENTER_MS);
        },
        engine: {
          cancelPrewarm: () => engine.cancelPrewarm(),
          canResume: () => engine.canResume(),
          isRecording: () => bindingRef.current.isRecording,
          stopRecording: async () => {
            await bindingRef.current.stopRecording();
          },
        },
        stopRecordingForUpdate: () => void reportToggle(false),
        userId: () => userId,
        normalize: normalizeReportText,
        createSectionRegeneration,
        differenceDisplay,
      }),
    [differenceDisplay, engine, enterReportMode, reportToggle, userId],
  );
  useEffect(() => () => generation.dispose(), [generation]);

  // The template chip needs the template list once the report dock opens.
  const templatesAsked = useRef(false);
  useEffect(() => {
    if (state.mode !== 'report' || templatesAsked.current) return;
    templatesAsked.current = true;
    void generation.loadTemplates();
  }, [state.mode, generation]);
  // A template saved or deleted in the main window changes the list the chip offers.
  useEffect(
    () =>
      listen(TEMPLATES_UPDATED_EVENT, () => {
        if (templatesAsked.current) void generation.loadTemplates();
      }),
    [generation],
  );

  // ---- Option taps and shell events -----------------------------------------------------------

  const optionStart = useCallback(async () => {
    const s = get();
    set({ caret: s.transcript.length, everRecorded: true });
    if (s.mode === 'report') set({ dictationTarget: 'transcript', tab: 'dictation' });
    dictationLatency.hotKeyTap();
    const warm = beginRecording('opt');
    dictationLog('opt', `double tap: ${warm ? 'warm' : 'cold'} start`);
    if (s.mode === 'collapsed') {
      set({ transition: 'expand-from-collapsed', mode: 'expanded' });
      setTimeout(() => set({ transition: '' }), EXPAND_MS);
      try {
        await invoke('toggle_floater', { expanded: true });
      } catch (error) {
        console.error('[opt] expand-on-start failed:', error);
      }
    }
  }, [beginRecording]);

  const optionStop = useCallback(async () => {
    if (!bindingRef.current.isRecording) return;
    await endRecording('opt');
  }, [endRecording]);

  const actionsRef = useRef({ optionStart, optionStop, generation, minimizeReport });
  useLayoutEffect(() => {
    actionsRef.current = { optionStart, optionStop, generation, minimizeReport };
  });

  useEffect(() => {
    const taps = createOptionTapReader({
      onDoubleTap: () => void actionsRef.current.optionStart(),
      onSingleTap: () => {
        dictationLog('opt', 'single tap: stop');
        void actionsRef.current.optionStop();
      },
    });
    const offs = [
      listen('floater-option-tap', () => {
        if (taps.tap() === 'duplicate') dictationLog('opt', 'duplicate tap ignored');
      }),
      listen('floater-generate', () => {
        dictationLog('opt', 'Option-C: generate');
        actionsRef.current.generation.generate().catch((error: unknown) => console.error('[opt] generate failed:', error));
      }),
      listen('floater-set-expanded', () => {
        set({ mode: 'expanded', transition: 'expand-from-collapsed' });
        setTimeout(() => set({ transition: '' }), EXPAND_MS);
      }),
      listen('floater-set-collapsed', () => set({ mode: 'collapsed' })),
      listen('floater-minimize-report-mode', () => actionsRef.current.minimizeReport()),
    ];
    return () => {
      taps.dispose();
      offs.forEach((off) => off());
    };
  }, []);

  // A recording that ended: an update may be waiting for it; in expanded mode the bubble takes the focus.
  const wasRecording = useRef(false);
  useEffect(() => {
    if (!wasRecording.current && binding.isRecording) dictationLatency.recordingShown();
    if (wasRecording.current && !binding.isRecording) {
      generation.recordingSettled();
      if (get().mode === 'expanded') {
        set((s) => ({ caret: s.transcript.length }));
        requestAnimationFrame(() => {
          const el = bubbleRef.current;
          if (!el || get().transcript === '') return;
          el.focus();
          const selection = window.getSelection();
          if (selection) {
            selection.selectAllChildren(el);
            selection.collapseToEnd();
          }
        });
      }
    }
    wasRecording.current = binding.isRecording;
  }, [binding.isRecording, generation]);

  // ---- Prewarm --------------------------------------------------------------------------------

  // The report's type styles are looked up now, not while the first report is drawn.
  useEffect(() => warmUpReportFonts(() => get().mode !== 'report'), []);

  useEffect(() => {
    if (!settings().prewarm) return;
    if (!state.everRecorded || !binding.isInitialized || binding.isRecording || state.generating) return;
    if (state.mode !== 'collapsed' && state.mode !== 'expanded') return;
    if (engine.canResume()) return;
    void binding.prewarm();
  }, [state.everRecorded, binding, state.generating, state.mode, engine]);

  // ---- Window size ----------------------------------------------------------------------------

  useEffect(() => {
    if (state.mode !== 'expanded') {
      lastSentHeight.current = null;
      return;
    }
    const timer = setTimeout(() => {
      const el = bubbleRef.current;
      if (!el) return;
      const height = expandedHeight(el.scrollHeight, window.devicePixelRatio || 1);
      if (!needsResize(height, lastSentHeight.current)) return;
      lastSentHeight.current = height;
      invoke('resize_floater_to_content', { height }).catch(() => {});
    }, RESIZE_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [state.mode, state.transcript, binding.interimTranscript, binding.isRecording]);

  useEffect(() => {
    const onResize = () => setWindowSize({ width: window.innerWidth, height: window.innerHeight });
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  // The page is see-through around the pill and the dock.
  useEffect(() => {
    const root = document.documentElement;
    root.classList.add('qf-floater-document');
    return () => root.classList.remove('qf-floater-document');
  }, []);
  useEffect(() => {
    document.documentElement.classList.toggle('qf-floater-rounded', state.mode === 'collapsed');
  }, [state.mode]);

  // ---- Draft ----------------------------------------------------------------------------------

  useEffect(() => {
    resetFloaterState();
    const draft = readDraft(userId);
    if (draft) {
      const { unsaved, ...fields } = draft;
      set({ ...fields, caret: fields.transcript.length, lastFinalTranscript: fields.transcript, everRecorded: fields.transcript !== '' });
      if (unsaved) void edits.saveNow();
      if (fields.currentReport) void generation.fetchVersions();
    }
    let timer: ReturnType<typeof setTimeout> | null = null;
    const unsubscribe = store.subscribe(() => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => writeDraft(draftOf(get(), userId, edits.hasPendingSave)), DRAFT_WRITE_DELAY_MS);
    });
    const flush = () => writeDraft(draftOf(get(), userId, edits.hasPendingSave));
    window.addEventListener('pagehide', flush);
    return () => {
      if (timer !== null) clearTimeout(timer);
      unsubscribe();
      window.removeEventListener('pagehide', flush);
    };
  }, [userId, edits, generation]);

  // ---- Copy, next case ------------------------------------------------------------------------

  /** With open guard findings, asks once whether to copy; false when the radiologist reviews instead. */
  const guardAllowsCopy = useCallback(
    async (enabled: boolean): Promise<boolean> => {
      const s = get();
      if (!enabled || s.generating) return true;
      const key = reportKeyOf(s.currentReport?.report_id);
      const templateText = await loadTemplateText(s.currentReport?.template?.id);
      const findings = findMeaningChanges({ dictation: s.transcript, report: s.reportText, templateText });
      const open = openFindings(findings, useGuardDecisions.getState().accepted[key]);
      if (open.length === 0) return true;
      // The question needs the report on screen, so a copy from the pill opens it first.
      if (get().mode !== 'report') await enterReportMode();
      const study = s.currentReport?.template?.mod_study_name ?? null;
      const go = await mayCopy(key, open, {
        ask: (count) => dialog.showConfirm(copyQuestionOptions(count)),
        record: (choice, shown) => eventTracker.enqueueRaw('meaning_guard_choice', 'session', guardChoicePayload(choice, shown, s.currentReport?.report_id, study)),
      });
      if (!go) set({ tab: 'report' });
      return go;
    },
    [dialog, enterReportMode],
  );

  const copy = useCallback(async () => {
    const s = get();
    if (s.reportText.trim() === '') return;
    const settings = await useSafeCopyStore.getState().forCopy();
    if (!(await guardAllowsCopy(settings.meaningGuard))) return;
    await writeReportToClipboard(pasteContent(s.reportText, activeProfileOf(settings)));
    set({ copied: true });
    if (copiedTimer.current) clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => set({ copied: false }), COPIED_MS);
    const reportId = s.currentReport?.report_id;
    if (reportId) {
      const study = s.currentReport?.template?.mod_study_name ?? null;
      eventTracker.reportCopied(reportId, s.editCount, s.regenerationCount, study, editRatio(s.generatedText, s.reportText));
      if (s.generatedText && s.editCount > 0) {
        eventTracker.manualEdit(reportId, userId, study, s.generatedText, s.reportText, s.editCount);
      }
    }
  }, [userId, guardAllowsCopy]);

  const nextCase = useCallback(async () => {
    eventTracker.newReportStarted();
    dictationLog('next-case', 'next case');
    await edits.flushSave();
    edits.forget();
    differenceDisplay.cancel();
    const keep = get();
    set({
      ...initialFloaterState(),
      mode: keep.mode,
      templates: keep.templates,
      reportAnchor: keep.reportAnchor,
    });
    await bindingRef.current.reset();
    engine.resetTranscript();
    try {
      await invoke('toggle_floater', { expanded: false });
    } catch (error) {
      console.error('[NEXT-CASE] collapse to ready failed:', error);
    }
    set({ mode: 'collapsed' });
  }, [differenceDisplay, edits, engine]);

  // ---- Keyboard -------------------------------------------------------------------------------

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const s = get();
      if (s.mode === 'collapsed') return;
      if (handleMicShortcutKey(event, micShortcut, true, () => void (s.mode === 'report' ? reportToggle(false) : pillToggle()))) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        if (s.mode === 'report') minimizeReport();
        else void collapse();
        return;
      }
      const mod = event.ctrlKey || event.metaKey;
      if (s.mode === 'report' && mod && !event.altKey && event.key.toLowerCase() === 'z') {
        event.preventDefault();
        if (event.shiftKey) edits.redo();
        else edits.undo();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [micShortcut, reportToggle, pillToggle, minimizeReport, collapse, edits]);

  // ---- Dragging -------------------------------------------------------------------------------

  const dragWatch = useMemo(
    () => createDragWatch(() => void invoke('core:window|start_dragging').catch((error: unknown) => console.warn('drag failed:', error))),
    [],
  );
  useEffect(() => () => dragWatch.dispose(), [dragWatch]);

  const dockDrag = useRef<{ x: number; y: number; anchor: { x: number; y: number } } | null>(null);
  const onDockPointerDown = (event: React.PointerEvent) => {
    const target = event.target as Element;
    if (target.closest('button, input, textarea, [contenteditable="true"], [role="tablist"], [data-template-menu]')) return;
    const anchor = get().reportAnchor ?? { x: window.innerWidth / 2, y: window.innerHeight / 2 };
    dockDrag.current = { x: event.clientX, y: event.clientY, anchor };
    const move = (e: PointerEvent) => {
      const start = dockDrag.current;
      if (!start) return;
      set({
        reportAnchor: clampAnchor(
          { x: start.anchor.x + e.clientX - start.x, y: start.anchor.y + e.clientY - start.y },
          window.innerWidth,
          window.innerHeight,
        ),
      });
    };
    const up = () => {
      dockDrag.current = null;
      document.removeEventListener('pointermove', move);
      document.removeEventListener('pointerup', up);
    };
    document.addEventListener('pointermove', move);
    document.addEventListener('pointerup', up);
  };

  // ---- Drawing --------------------------------------------------------------------------------

  const recording = binding.isRecording;
  const hasReport = state.currentReport !== null;
  const busyLabel = progressLabel(state.stage, state.surgicalRegenerating);
  const stateWord = recording ? 'Listening' : state.everRecorded || state.transcript !== '' ? 'Paused' : 'Ready';

  if (state.interrupt) {
    const { interrupt } = state;
    const data = interrupt.data;
    return (
      <div className="qf-floater qf-floater-card-host" data-mode="interrupt">
        <div className="qf-interrupt-card">
          {isTemplateSelection(data) ? (
            <TemplateSelectionCard
              filteredTemplates={data.filtered_templates}
              studyName={data.study_name}
              message={data.message}
              selectorConfidence={data.selector_confidence}
              selectorReasoning={data.selector_reasoning}
              onChoose={(id, name) => void generation.chooseTemplate(id, name)}
              onCancel={() => void generation.cancelInterrupt()}
            />
          ) : (
            <MissingDetailsCard
              missingFields={data.missing_fields}
              studyName={interrupt.noted.studyName}
              gender={interrupt.noted.gender}
              onProceed={(study, gender) => void generation.proceedWithDetails(study, gender)}
              onCancel={() => void generation.cancelInterrupt()}
            />
          )}
        </div>
      </div>
    );
  }

  if (state.mode === 'collapsed') {
    return (
      <div className="qf-floater" data-mode="collapsed">
        <CollapsedPill
          recording={recording}
          generating={state.generating}
          surgical={state.surgicalRegenerating}
          hasReport={hasReport}
          canCopy={state.reportText.trim() !== ''}
          copied={state.copied}
          showPaused={state.everRecorded || state.transcript !== ''}
          onPointerDown={(e) => dragWatch.down(e)}
          onClick={() => {
            if (dragWatch.consumeDragged()) return;
            if (hasReport && !recording) void enterReportMode();
            else void expand();
          }}
          onMaximize={() => void enterReportMode()}
          onCopy={() => void copy()}
          onNewReport={() => void nextCase()}
        />
      </div>
    );
  }

  if (state.mode === 'expanded') {
    return (
      <div
        className={`qf-floater qf-expanded ${state.transition}`}
        data-mode="expanded"
        onPointerDown={(e) => dragWatch.down(e)}
        onClickCapture={(e) => {
          if (dragWatch.consumeDragged()) e.stopPropagation();
        }}
      >
        <DictationBubble
          bodyRef={bubbleRef}
          transcript={state.transcript}
          interimTranscript={binding.interimTranscript}
          isRecording={recording}
          caret={state.caret}
          stateWord={stateWord}
          onCaretChange={(offset) => set({ caret: offset })}
          onTranscriptChange={(text) => set({ transcript: text })}
          onPauseClick={() => void pillToggle()}
        />
        <ControlPill
          recording={recording}
          paused={!recording && (state.everRecorded || state.transcript !== '')}
          elapsed={binding.duration}
          generating={state.generating}
          busyLabel={busyLabel}
          surgical={state.surgicalRegenerating}
          hasReport={hasReport}
          canGenerate={state.transcript.trim() !== '' && !state.generating}
          onToggle={() => void pillToggle()}
          onNewReport={() => void nextCase()}
          onOpenReport={() => void enterReportMode()}
          onMinimize={() => void collapse()}
          onGenerate={() => void (hasReport ? generation.regenerateFromExpanded() : generation.generate())}
        />
      </div>
    );
  }

  // Report mode.
  const anchor = state.reportAnchor ?? { x: windowSize.width / 2, y: windowSize.height / 2 };
  const dock = dockLayout(windowSize.width, windowSize.height, anchor);
  const report = state.currentReport;
  const viewed = state.versions.find((v) => v.version_id === state.viewedVersionId) ?? null;
  const showUpdate =
    recording || (state.transcript.trim() !== '' && state.transcript.trim() !== state.lastGeneratedTranscript.trim());
  const flags = buildValidationFlags(state.validationResults);
  const displayText = state.displayText ?? state.reportText;
  const revealing = state.phased.revealedCount < state.phased.lineBuffer.length || state.phased.parkedFinalText !== null;

  return (
    <div className="qf-floater qf-report-mode" data-mode="report">
      <div className="qf-backdrop" data-testid="report-backdrop" onPointerDown={() => minimizeReport()} />
      <div
        className={`qf-dock ${state.transition}`}
        // Settled: nothing is being written or revealed (what tests and tools wait for).
        data-settled={String(!state.generating && !revealing && state.interrupt === null)}
        style={{ left: dock.left, top: dock.top, width: dock.width, height: dock.height }}
        onPointerDown={onDockPointerDown}
      >
        <div className="qf-dock-panel" style={{ height: dock.panelHeight }}>
          <ReportPanel
            studyName={report?.template?.mod_study_name ?? null}
            patientAge={report?.patient_metadata?.age || null}
            patientGender={report?.patient_metadata?.gender && report.patient_metadata.gender !== '*' ? report.patient_metadata.gender : null}
            templateName={report?.template?.template_name ?? report?.template?.name ?? null}
            templates={state.templates}
            currentTemplateId={report?.template?.id ?? null}
            canChangeTemplate={Boolean(report && report.report_id > 0) && !state.generating}
            versions={state.versions}
            viewedVersionId={state.viewedVersionId}
            tab={state.tab}
            reportText={displayText}
            readOnly={viewed !== null}
            viewedVersionNumber={viewed?.version_number ?? null}
            generating={state.generating}
            surgicalRegenerating={state.surgicalRegenerating}
            progressiveWaiting={state.progressiveWaiting}
            loadingSection={state.phased.loadingSection}
            regeneratingSections={state.surgical.regeneratingSections}
            added={state.surgical.added}
            removed={state.surgical.removed}
            flags={flags}
            transcript={state.transcript}
            interimTranscript={binding.interimTranscript}
            isRecording={recording}
            showUpdateReport={showUpdate}
            nextCaseDisabled={recording || state.generating || state.validating}
            restoreCaret={restoreCaret}
            guardFindings={guard.open}
            onAcceptFinding={guard.accept}
            onTextChange={(text) => {
              setRestoreCaret(null);
              edits.change(text);
            }}
            onBodyInteraction={(caret) => set({ dictationTarget: 'report', reportCaret: caret })}
            onTabChange={(tab) => set({ tab })}
            onSelectVersion={(id) => {
              edits.forget();
              generation.selectVersion(id);
            }}
            onBackToLatest={() => generation.backToLatest()}
            onTemplateChange={(id) => void generation.changeTemplate(id)}
            onTranscriptChange={(text) => set({ transcript: text })}
            onDictateMore={() => void reportToggle(true)}
            onUpdateReport={() => generation.requestUpdate(recording)}
            onNextCase={() => void nextCase()}
          />
        </div>
        <ReportControlPill
          generating={state.generating}
          busyLabel={busyLabel}
          canCopy={state.reportText.trim() !== ''}
          copied={state.copied}
          onMinimize={() => minimizeReport()}
          onCopy={() => void copy()}
          onNewCase={() => void nextCase()}
        />
      </div>
    </div>
  );
}
