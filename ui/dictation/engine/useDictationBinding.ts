/**
 * A screen's view of the window's dictation engine: the recording state, a seconds counter and the
 * final and pending text, with start, stop, cancel, pause, resume and prewarm. Nothing here rejects
 * toward the screen.
 */
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { ResilientSpeechService } from './ResilientSpeechService';
import { getSpeechEngine } from './speechEngine';
import type { TranscriptMetrics } from './vendorSession';

export interface DictationBindingOptions {
  userId: string;
  autoInitialize?: boolean;
  onRecordingComplete?: (text: string) => void;
  onTranscriptUpdate?: (fullText: string, interimText: string) => void;
  /** Accepted for screens that pass one; the engine absorbs every failure, so it is never called. */
  onError?: (error: unknown) => void;
  /** The engine to bind to; by default the window's own. */
  service?: ResilientSpeechService;
  metrics?: TranscriptMetrics;
}

export interface DictationBinding {
  isRecording: boolean;
  /** Whole seconds since the start, kept across a pause. */
  duration: number;
  /** The last final text reported. */
  transcript: string;
  interimTranscript: string;
  isInitialized: boolean;
  /** Always empty: failures never reach a screen. */
  error: null;
  initialize: () => Promise<void>;
  startRecording: () => Promise<void>;
  stopRecording: () => Promise<string>;
  pauseRecording: () => boolean;
  resumeRecording: () => boolean;
  canResume: () => boolean;
  prewarm: () => Promise<boolean>;
  cancelRecording: () => Promise<void>;
  reset: () => Promise<void>;
}

export const DURATION_TICK_MS = 1000;

export function useDictationBinding(options: DictationBindingOptions): DictationBinding {
  const { userId, autoInitialize = true } = options;
  const [engine] = useState(() => {
    if (options.service) {
      return { service: options.service, metrics: options.metrics ?? { firstInterim() {}, firstFinal() {} } };
    }
    return getSpeechEngine();
  });
  const [isRecording, setIsRecording] = useState(false);
  const [duration, setDuration] = useState(0);
  const [transcript, setTranscript] = useState('');
  const [interimTranscript, setInterimTranscript] = useState('');
  const [isInitialized, setIsInitialized] = useState(false);

  const optionsRef = useRef(options);
  useLayoutEffect(() => {
    optionsRef.current = options;
  });
  const timerRef = useRef<ReturnType<typeof setInterval> | null>(null);
  const startingRef = useRef(false);
  // Read by the teardown when the screen goes away, after the state has gone.
  const recordingRef = useRef(false);
  const initializedRef = useRef(false);
  const initializingRef = useRef<Promise<void> | null>(null);

  const setRecording = useCallback((value: boolean) => {
    recordingRef.current = value;
    setIsRecording(value);
  }, []);

  const stopTimer = useCallback(() => {
    if (timerRef.current !== null) {
      clearInterval(timerRef.current);
      timerRef.current = null;
    }
  }, []);

  /** Counts on from the current `duration`; a fresh start sets it to 0 first. */
  const startTimer = useCallback(() => {
    stopTimer();
    timerRef.current = setInterval(() => setDuration((seconds) => seconds + 1), DURATION_TICK_MS);
  }, [stopTimer]);

  const runInitialize = useCallback(
    (warning: string): Promise<void> => {
      if (initializedRef.current) return Promise.resolve();
      if (!initializingRef.current) {
        initializingRef.current = (async () => {
          try {
            await engine.service.initialize(optionsRef.current.userId);
          } catch (error) {
            console.warn(warning, error);
          }
          initializedRef.current = true;
          initializingRef.current = null;
          setIsInitialized(true);
        })();
      }
      return initializingRef.current;
    },
    [engine],
  );

  useEffect(() => {
    const { service, metrics } = engine;
    const offTranscript = service.onTranscript((update) => {
      try {
        if (update.isFinal) {
          metrics.firstFinal();
          setTranscript(update.transcript);
          setInterimTranscript('');
        } else {
          // The session clears the pending text when it starts connecting: only words count as
          // the first partial result.
          if (update.transcript.trim() !== '') metrics.firstInterim();
          setInterimTranscript(update.transcript);
        }
        optionsRef.current.onTranscriptUpdate?.(service.getFullTranscript(), service.getInterimTranscript());
      } catch (error) {
        console.warn('Transcript callback error (absorbed):', error);
      }
    });
    const offError = service.onError((error) => {
      console.warn('SDK error absorbed by bulletproof system:', error);
    });
    const offState = service.onStateChange((state) => {
      try {
        setRecording(state.isRecording);
        // A recording the engine ended (a lost connection) stops the counter as well.
        if (!state.isRecording) stopTimer();
      } catch (error) {
        console.warn('State callback error (absorbed):', error);
        setRecording(false);
      }
    });
    return () => {
      stopTimer();
      offTranscript();
      offError();
      offState();
      if (recordingRef.current) {
        try {
          service.stopRecording().catch(() => {});
        } catch (error) {
          console.warn('Cleanup error (absorbed):', error);
        }
      }
    };
  }, [engine, setRecording, stopTimer]);

  useEffect(() => {
    if (autoInitialize && userId) void runInitialize('Auto-initialize error (absorbed):');
  }, [autoInitialize, userId, runInitialize]);

  const initialize = useCallback(() => runInitialize('Bulletproof initialization had unexpected error:'), [runInitialize]);

  const startRecording = useCallback(async () => {
    if (startingRef.current) return;
    startingRef.current = true;
    try {
      await runInitialize('Bulletproof initialization had unexpected error:');
      setInterimTranscript('');
      setDuration(0);
      setRecording(true);
      startTimer();
      await engine.service.startRecording();
    } catch (error) {
      console.warn('Unexpected start error (absorbed):', error);
      setRecording(false);
      stopTimer();
    } finally {
      startingRef.current = false;
    }
  }, [engine, runInitialize, setRecording, startTimer, stopTimer]);

  const stopRecording = useCallback(async () => {
    let text: string;
    try {
      text = await engine.service.stopRecording();
    } catch (error) {
      console.warn('Unexpected stop error (absorbed):', error);
      text = engine.service.getFullTranscript();
    }
    stopTimer();
    setRecording(false);
    setInterimTranscript('');
    setTranscript(text);
    try {
      optionsRef.current.onRecordingComplete?.(text);
    } catch (error) {
      console.warn('Unexpected stop error (absorbed):', error);
    }
    return text;
  }, [engine, setRecording, stopTimer]);

  const cancelRecording = useCallback(async () => {
    try {
      if (recordingRef.current || engine.service.canResume()) await engine.service.stopRecording();
    } catch (error) {
      console.warn('Cancel recording error (absorbed):', error);
    }
    setRecording(false);
    setTranscript('');
    setInterimTranscript('');
    setDuration(0);
    stopTimer();
  }, [engine, setRecording, stopTimer]);

  const pauseRecording = useCallback(() => {
    const paused = engine.service.pauseRecording();
    if (paused) {
      stopTimer();
      setInterimTranscript('');
      setRecording(false);
    }
    return paused;
  }, [engine, setRecording, stopTimer]);

  const resumeRecording = useCallback(() => {
    const resumed = engine.service.resumeRecording();
    if (resumed) {
      setInterimTranscript('');
      setRecording(true);
      startTimer();
    }
    return resumed;
  }, [engine, setRecording, startTimer]);

  const canResume = useCallback(() => engine.service.canResume(), [engine]);

  const prewarm = useCallback(async () => {
    try {
      await runInitialize('Bulletproof initialization had unexpected error:');
      return await engine.service.prewarm();
    } catch {
      return false;
    }
  }, [engine, runInitialize]);

  return {
    isRecording,
    duration,
    transcript,
    interimTranscript,
    isInitialized,
    error: null,
    initialize,
    startRecording,
    stopRecording,
    pauseRecording,
    resumeRecording,
    canResume,
    prewarm,
    cancelRecording,
    reset: cancelRecording,
  };
}
