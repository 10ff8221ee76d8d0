/**
 * What the engine needs from the vendor speech session (`VendorSpeechService`): its operations,
 * notices and error records under their own names, so that the real session plugs in as it is and
 * a test can hand in a fake.
 */

/** A piece of recognised text: a partial hypothesis, or the whole running transcript after a final. */
export interface TranscriptUpdate {
  transcript: string;
  isFinal: boolean;
  /** Informational only; nothing reads it. */
  confidence: number;
}

export interface RecordingState {
  isRecording: boolean;
}

export type SpeechServiceErrorCode = 'INIT_FAILED' | 'CONNECTION_LOST' | 'RECORDING_START_FAILED' | 'RECORDING_STOP_FAILED';

export interface SpeechServiceError {
  code: SpeechServiceErrorCode | (string & {});
  message: string;
  /** The underlying failure, or empty. */
  details?: unknown;
}

export type TranscriptCallback = (update: TranscriptUpdate) => void;
export type ErrorCallback = (error: SpeechServiceError) => void;
export type StateCallback = (state: RecordingState) => void;
/** Removes the subscription it was returned for. */
export type Unsubscribe = () => void;

export interface VendorSession {
  /** Completes, or rejects after reporting "INIT_FAILED". */
  initialize(userId: string): Promise<void>;
  /** Opens and drops a capture stream so that the microphone permission is asked early; never rejects. */
  preWarmAudioStream(): Promise<void>;
  /** Cold start; completes, or rejects after reporting "RECORDING_START_FAILED". */
  startRecording(): Promise<void>;
  /** Full stop; the running transcript, or rejects after reporting "RECORDING_STOP_FAILED". */
  stopRecording(): Promise<string>;
  /** Warm pause: mutes the microphone and keeps the socket open. Answers at once. */
  pauseRecording(): boolean;
  /** Warm resume on the open socket. Answers at once. */
  resumeRecording(): boolean;
  canResume(): boolean;
  /** Arms a muted session ahead of the next press; never rejects. */
  prewarm(): Promise<boolean>;
  cancelPrewarm(): void;
  onTranscript(cb: TranscriptCallback): Unsubscribe;
  onError(cb: ErrorCallback): Unsubscribe;
  onStateChange(cb: StateCallback): Unsubscribe;
  getFullTranscript(): string;
  getInterimTranscript(): string;
  setFullTranscript(text: string): void;
  resetTranscript(): void;
  isReady(): boolean;
  /** Tears everything down, empties the subscriber sets and clears both transcripts. */
  cleanup(): void;
}

/** One diagnostic line under a tag (the session's `dictationLog`). */
export type DictationLogFn = (tag: string, message: string, detail?: unknown) => void;

/** The latency marks a binding reports (the session's `DictationMetrics`). */
export interface TranscriptMetrics {
  firstInterim(): void;
  firstFinal(): void;
}
