export { ResilientSpeechService, REINITIALIZE_DELAY_MS } from './ResilientSpeechService';
export type { ResilientSpeechDeps, TrackFn } from './ResilientSpeechService';
export { useDictationBinding, DURATION_TICK_MS } from './useDictationBinding';
export type { DictationBinding, DictationBindingOptions } from './useDictationBinding';
export { configureSpeechEngine, getSpeechEngine, unavailableVendorSession, VENDOR_UNAVAILABLE } from './speechEngine';
export type { SpeechEngineParts } from './speechEngine';
export { createBrowserRecognizer, RECOGNIZER_UNAVAILABLE } from './browserRecognizer';
export type { BrowserRecognizer, RecognizerFactory } from './browserRecognizer';
export type {
  DictationLogFn,
  RecordingState,
  SpeechServiceError,
  SpeechServiceErrorCode,
  TranscriptMetrics,
  TranscriptUpdate,
  VendorSession,
} from './vendorSession';
