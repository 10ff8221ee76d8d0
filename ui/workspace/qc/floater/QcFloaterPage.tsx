/**
 * The floating panel of a QC reviewer: paste the radiologist's report from the clipboard, dictate
 * or type a correction, have the touched sections rewritten, read the edited report with its
 * difference from the paste, copy it, and go on. Every finished run is saved by itself.
 */
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { StoreApi } from 'zustand';
import { invoke, listen } from '../../../core/host';
import { useAppStore } from '../../../core/app/useAppStore';
import { listenForPushToTalk } from '../../../dictation/shortcuts/pushToTalk';
import { installVendorSpeechEngine } from '../../../dictation/windowEngine';
import { qcReviewService, type QcPatientInfo } from '../../../services/qc';
import { createQcReviewStore, useQcReview, type QcReviewStore } from '../review/qcReviewStore';
import { CollapsedPill } from '../../floater/CollapsedPill';
import { createDragWatch } from '../../floater/dragWatcher';
import { readClipboardText, writeClipboardText } from '../clipboardText';
import { useCorrectionDictation } from '../useCorrectionDictation';
import { useTimedValue } from '../useTimedValue';
import { watchAutosave } from './qcAutosave';
import { createQcPanelModes, type QcPanelMode, type QcPanelTransition } from './qcPanelModes';
import { headedReportText, isBusy, PILL_BAR_HEIGHTS } from './qcPanelView';
import { PASTE_FEEDBACK_MS, pasteFromClipboard, pasteTooltip, type PasteNotice } from './qcPaste';
import { QcCorrectionsCard } from './QcCorrectionsCard';
import { QcReportPanel } from './QcReportPanel';
import '../../floater/floater.css';
import './qcFloater.css';

installVendorSpeechEngine();

/** The panel knows nothing of the patient: only the history and organs fields go with a run. */
const PANEL_PATIENT: QcPatientInfo = { history: '', organs: [] };
const COPIED_MS = 1500;

type QcService = typeof qcReviewService;

export interface QcFloaterPageProps {
  userId: string;
  /** The backend side of the review (tests hand in a fake). */
  service?: QcService;
  /** How the clipboard is read and written (tests hand in their own). */
  clipboard?: { read(): Promise<string>; write(text: string): Promise<void> };
}

const systemClipboard = { read: () => readClipboardText(), write: (text: string) => writeClipboardText(text) };

export default function QcFloaterPage({ userId, service = qcReviewService, clipboard = systemClipboard }: QcFloaterPageProps) {
  const [store] = useState<StoreApi<QcReviewStore>>(() => createQcReviewStore(service));
  const review = useQcReview(store, (s) => s);
  const [mode, setMode] = useState<QcPanelMode>('collapsed');
  const [transition, setTransition] = useState<QcPanelTransition>('');
  const [showDiff, setShowDiff] = useState(false);
  const [pasteTick, showPasteTick] = useTimedValue(false);
  const [pasteNotice, showPasteNotice] = useTimedValue<PasteNotice | null>(null);
  const [copiedAll, showCopiedAll] = useTimedValue(false);
  const [copiedSection, showCopiedSection] = useTimedValue<string | null>(null);
  const theme = useAppStore((s) => s.theme);
  const setTheme = useAppStore((s) => s.setTheme);

  const { binding, bindingRef, engine, toggleRecording } = useCorrectionDictation(store, userId);

  const stopRecording = useCallback(async () => {
    if (bindingRef.current.isRecording) await bindingRef.current.stopRecording();
  }, [bindingRef]);

  const modes = useMemo(
    () =>
      // The modes stop a recording only from user and shell events, never while drawing.
      // eslint-disable-next-line react-hooks/refs
      createQcPanelModes({ invoke: (cmd, args) => invoke(cmd, args), setMode, setTransition, stopRecording }),
    [stopRecording],
  );
  useEffect(() => () => modes.dispose(), [modes]);

  const autosave = useMemo(() => watchAutosave(store, () => store.getState().save(PANEL_PATIENT)), [store]);
  useEffect(() => () => autosave.dispose(), [autosave]);

  const clearDictationBuffer = useCallback(() => {
    try {
      engine.resetTranscript();
    } catch (error) {
      console.warn('Failed to clear dictation buffer:', error);
    }
  }, [engine]);

  // ---- Edit runs ------------------------------------------------------------------------------

  const canGenerate = (s: QcReviewStore) => s.sourceReport.trim() !== '' && s.correction.trim() !== '' && !isBusy(s.status);

  const runEdit = useCallback(
    async (openReport: boolean) => {
      if (!canGenerate(store.getState())) return;
      await stopRecording();
      if (openReport) await modes.enterReport();
      const run = store.getState().startEdit(PANEL_PATIENT);
      // The next dictation starts empty, unless the run was refused before it began.
      if (store.getState().status === 'editing') {
        store.getState().setCorrection('');
        clearDictationBuffer();
      }
      // A run that fails gives the correction back itself.
      await run;
    },
    [store, stopRecording, modes, clearDictationBuffer],
  );

  const startNewReview = useCallback(async () => {
    await stopRecording();
    store.getState().reset();
    clearDictationBuffer();
    autosave.forget();
    setShowDiff(false);
  }, [store, stopRecording, clearDictationBuffer, autosave]);

  // ---- Clipboard ------------------------------------------------------------------------------

  const pasting = useRef(false);
  const paste = useCallback(async () => {
    if (pasting.current || isBusy(store.getState().status)) return;
    pasting.current = true;
    try {
      const result = await pasteFromClipboard(clipboard.read);
      if (result.kind !== 'pasted') {
        showPasteNotice(result.kind, PASTE_FEEDBACK_MS);
        return;
      }
      store.getState().setSourceReport(result.text);
      showPasteTick(true, PASTE_FEEDBACK_MS);
      // Only a look at what the backend will see; the review does not wait for it.
      service
        .parseSourceReport(result.text)
        .then((parsed) => console.log('[QC PASTE] backend parse-report OK', parsed.sections.map((s) => s.name).join(', ')))
        .catch((error: unknown) => console.warn('[QC PASTE] backend parse-report failed:', error));
    } finally {
      pasting.current = false;
    }
  }, [store, clipboard, service, showPasteNotice, showPasteTick]);

  const copyText = useCallback(
    async (text: string, done: () => void) => {
      try {
        await clipboard.write(text);
        done();
      } catch (error) {
        console.warn('Clipboard copy failed:', error);
      }
    },
    [clipboard],
  );

  // ---- Shell events and keys ------------------------------------------------------------------

  const modeRef = useRef(mode);
  useLayoutEffect(() => {
    modeRef.current = mode;
  });

  useEffect(() => {
    const offs = [
      listen('floater-set-expanded', () => setMode('expanded')),
      listen('floater-set-collapsed', () => setMode('collapsed')),
      listen('floater-minimize-report-mode', () => {
        if (modeRef.current === 'report') void modes.leaveReport();
      }),
      listenForPushToTalk(toggleRecording),
    ];
    return () => offs.forEach((off) => off());
  }, [modes, toggleRecording]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || modeRef.current === 'collapsed') return;
      event.preventDefault();
      if (modeRef.current === 'report') void modes.leaveReport();
      else void modes.collapse();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [modes]);

  // ---- Window ---------------------------------------------------------------------------------

  useEffect(() => {
    const root = document.documentElement;
    root.classList.add('qf-floater-document');
    return () => root.classList.remove('qf-floater-document');
  }, []);
  useEffect(() => {
    document.documentElement.classList.toggle('qf-floater-rounded', mode === 'collapsed');
  }, [mode]);

  const dragWatch = useMemo(
    () => createDragWatch(() => void invoke('core:window|start_dragging').catch((error: unknown) => console.warn('drag failed:', error))),
    [],
  );
  useEffect(() => () => dragWatch.dispose(), [dragWatch]);

  // ---- Drawing --------------------------------------------------------------------------------

  const recording = binding.isRecording;
  const busy = isBusy(review.status);
  const hasSource = review.sourceReport.trim() !== '';
  const toggleTheme = () => setTheme(theme === 'dark' ? 'light' : 'dark');

  if (mode === 'collapsed') {
    return (
      <div className="qf-floater qc-floater" data-mode="collapsed">
        <CollapsedPill
          recording={recording}
          generating={false}
          surgical={false}
          hasReport={false}
          canCopy={false}
          copied={false}
          showPaused={false}
          recordingBars={PILL_BAR_HEIGHTS}
          onPointerDown={(e) => dragWatch.down(e)}
          onClick={() => {
            if (dragWatch.consumeDragged()) return;
            void modes.expand();
          }}
          onMaximize={() => {}}
          onCopy={() => {}}
          onNewReport={() => {}}
        />
      </div>
    );
  }

  if (mode === 'expanded') {
    return (
      <QcCorrectionsCard
        transition={transition}
        recording={recording}
        dictationReady={binding.isInitialized}
        editing={review.status === 'editing'}
        busy={busy}
        saved={Boolean(review.savedReviewId)}
        hasSource={hasSource}
        source={review.sourceReport}
        hasResult={review.editedResult !== null}
        correction={review.correction}
        interim={binding.interimTranscript}
        canGenerate={canGenerate(review)}
        pasteTooltip={pasteTooltip(hasSource, pasteNotice)}
        pasteTick={pasteTick}
        theme={theme}
        onPointerDown={(e) => dragWatch.down(e)}
        onClickCapture={(e) => {
          if (dragWatch.consumeDragged()) e.stopPropagation();
        }}
        onToggleRecording={() => void toggleRecording()}
        onPaste={() => void paste()}
        onGenerate={() => void runEdit(true)}
        onOpenReport={() => void modes.enterReport()}
        onNewReport={() => void startNewReview()}
        onToggleTheme={toggleTheme}
        onMinimize={() => void modes.collapse()}
        onCorrectionChange={(text) => store.getState().setCorrection(text)}
      />
    );
  }

  return (
    <QcReportPanel
      review={review}
      transition={transition}
      showDiff={showDiff}
      copiedAll={copiedAll}
      copiedSection={copiedSection}
      recording={recording}
      interim={binding.interimTranscript}
      theme={theme}
      onBackdrop={() => void modes.minimizeToPill()}
      onToggleDiff={() => setShowDiff((on) => !on)}
      onCopyAll={() => void copyText(headedReportText(review.editedResult?.sections ?? []), () => showCopiedAll(true, COPIED_MS))}
      onCopySection={(name, body) => void copyText(body, () => showCopiedSection(name, COPIED_MS))}
      onNewReview={() => void modes.newReviewFromReport(startNewReview)}
      onToggleTheme={toggleTheme}
      onMinimize={() => void modes.leaveReport()}
      onSectionChange={(name, body) => store.getState().updateSectionBody(name, body)}
      onToggleRecording={() => void toggleRecording()}
      onRegenerate={() => void runEdit(false)}
      onCorrectionChange={(text) => store.getState().setCorrection(text)}
    />
  );
}
