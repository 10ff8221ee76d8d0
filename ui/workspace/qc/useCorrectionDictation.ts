/**
 * Dictation of a QC correction: the binding writes the dictated text into the review's correction,
 * and the record toggle (button or push-to-talk key) continues the correction already typed.
 */
import { useLayoutEffect, useMemo, useRef } from 'react';
import type { StoreApi } from 'zustand';
import { getSpeechEngine, useDictationBinding } from '../../dictation/engine';
import { createPushToTalkToggle } from '../../dictation/shortcuts/pushToTalk';
import type { QcReviewStore } from './review/qcReviewStore';

export function useCorrectionDictation(store: StoreApi<QcReviewStore>, userId: string) {
  const binding = useDictationBinding({
    userId,
    autoInitialize: true,
    // Dictation continues the correction: the engine was given it as the start of its text.
    onTranscriptUpdate: (full) => store.getState().setCorrection(full),
    onRecordingComplete: (full) => {
      if (full.trim() !== '') store.getState().setCorrection(full);
    },
  });
  const engine = getSpeechEngine().service;

  // Handlers registered once read the current binding through this reference.
  const bindingRef = useRef(binding);
  useLayoutEffect(() => {
    bindingRef.current = binding;
  });

  const toggleRecording = useMemo(
    () =>
      // The toggle reads the binding only when a press or a click runs it, never while drawing.
      // eslint-disable-next-line react-hooks/refs
      createPushToTalkToggle({
        reviewStatus: () => store.getState().status,
        userId: () => userId,
        isRecording: () => bindingRef.current.isRecording,
        correctionText: () => store.getState().correction,
        stopRecording: () => bindingRef.current.stopRecording(),
        setFullTranscript: (text) => engine.setFullTranscript(text),
        startRecording: () => bindingRef.current.startRecording(),
      }),
    [store, userId, engine],
  );

  return { binding, bindingRef, engine, toggleRecording };
}
