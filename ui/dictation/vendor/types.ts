/** The records of a vendor speech session, as the dictation engine sees them. */

/** Region code: the vendor's US region, or India for everything else. */
export type SpeechServer = 'IN' | 'US';

export interface SpeechEngineConfig {
  server: SpeechServer;
  /** Vendor account code (a UUID). Never logged or shown. */
  accountCode: string;
  /** Vendor access key (32 hex digits). Never logged or shown. */
  accessKey: string;
  userTag: string;
  sourceApp: string;
  /** Vendor language-model id (9 digits). */
  lmId: string;
}

export interface TranscriptUpdate {
  transcript: string;
  isFinal: boolean;
  confidence: number;
}

export interface RecordingState {
  isRecording: boolean;
}

export type SpeechServiceErrorCode = 'INIT_FAILED' | 'CONNECTION_LOST' | 'RECORDING_START_FAILED' | 'RECORDING_STOP_FAILED';

export interface SpeechServiceError {
  code: SpeechServiceErrorCode;
  message: string;
  /** The underlying failure, or empty. */
  details: unknown;
}

/** A final result as the client hands it over; `receivedText` is the final chunk. */
export interface FinalResult {
  receivedText: string;
}

export interface VendorClientCallbacks {
  onPartialResult(text: string): void;
  /** Answering true claims the result: the client then does nothing else with it. */
  onFinalResult(result: FinalResult): boolean;
  /** True when the socket opens, false when the session ends. */
  onStateChanged(connected: boolean): void;
  /** The service ended the session for lack of dictation. */
  onIdleMic(): void;
}
