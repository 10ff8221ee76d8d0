export { VendorSpeechService } from './VendorSpeechService';
export type { SpeechClient, VendorSpeechServiceDeps } from './VendorSpeechService';
export { VendorSpeechClient, buildSpeechUrl, withoutQuery, CONNECTION_STATUS_KEY } from './VendorSpeechClient';
export { dictationLog, DictationMetrics, DictationMetricsTracker, RenderRateCounter } from './dictationLog';
export type { MetricLabel, MetricsEvent, MetricsListener } from './dictationLog';
export { normalizeFinalChunk } from './normalizeChunk';
export { buildSpeechEngineConfig, serverForRegion } from './speechSettings';
export type {
  FinalResult,
  RecordingState,
  SpeechEngineConfig,
  SpeechServer,
  SpeechServiceError,
  SpeechServiceErrorCode,
  TranscriptUpdate,
  VendorClientCallbacks,
} from './types';
