/**
 * The one engine of this window. Every screen of a window shares it, each through its own binding.
 * The page's start-up hands in the vendor session and the diagnostics; until it does, the engine
 * runs over a session that cannot connect, so dictation falls back to the browser recogniser or
 * to manual typing instead of failing.
 */
import { ResilientSpeechService, type ResilientSpeechDeps } from './ResilientSpeechService';
import type { DictationLogFn, TranscriptMetrics, VendorSession } from './vendorSession';

export interface SpeechEngineParts {
  createVendorSession: () => VendorSession;
  dictationLog?: DictationLogFn;
  metrics?: TranscriptMetrics;
  createRecognizer?: ResilientSpeechDeps['createRecognizer'];
}

export const VENDOR_UNAVAILABLE = 'Speech vendor session not available';

/** A vendor session for a page that has none: it never initialises. */
export function unavailableVendorSession(): VendorSession {
  const refuse = () => Promise.reject(new Error(VENDOR_UNAVAILABLE));
  const none = () => () => {};
  return {
    initialize: refuse,
    preWarmAudioStream: async () => {},
    startRecording: refuse,
    stopRecording: refuse,
    pauseRecording: () => false,
    resumeRecording: () => false,
    canResume: () => false,
    prewarm: async () => false,
    cancelPrewarm: () => {},
    onTranscript: none,
    onError: none,
    onStateChange: none,
    getFullTranscript: () => '',
    getInterimTranscript: () => '',
    setFullTranscript: () => {},
    resetTranscript: () => {},
    isReady: () => false,
    cleanup: () => {},
  };
}

const noMetrics: TranscriptMetrics = { firstInterim: () => {}, firstFinal: () => {} };

let parts: SpeechEngineParts = { createVendorSession: unavailableVendorSession };
let engine: { service: ResilientSpeechService; metrics: TranscriptMetrics } | null = null;

/** Sets what the window's engine is built from; the next `getSpeechEngine` builds it anew. */
export function configureSpeechEngine(next: SpeechEngineParts): void {
  parts = next;
  engine = null;
}

export function getSpeechEngine(): { service: ResilientSpeechService; metrics: TranscriptMetrics } {
  if (!engine) {
    engine = {
      service: new ResilientSpeechService({
        vendor: parts.createVendorSession(),
        dictationLog: parts.dictationLog,
        createRecognizer: parts.createRecognizer,
      }),
      metrics: parts.metrics ?? noMetrics,
    };
  }
  return engine;
}
