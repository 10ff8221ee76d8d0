/**
 * Test doubles for the engine's two outside parts: a vendor session that behaves like the real one
 * as far as the engine can see (flags, transcripts, notices, cleanup), and a browser recogniser.
 */
import type { BrowserRecognizer, RecognitionErrorEvent, RecognitionResultEvent } from './browserRecognizer';
import type {
  ErrorCallback,
  SpeechServiceError,
  StateCallback,
  TranscriptCallback,
  TranscriptUpdate,
  VendorSession,
} from './vendorSession';

export class FakeVendorSession implements VendorSession {
  ready = false;
  recording = false;
  paused = false;
  full = '';
  interim = '';
  /** Every `initialize` fails while set. */
  failInitialize = false;
  /** The next starts fail with this message while set. */
  failStartWith: string | null = null;
  failStop = false;
  /** A start that waits for the test to let it finish. */
  holdStart = false;
  private releaseStart: (() => void) | null = null;

  readonly calls: string[] = [];
  private transcriptCallbacks = new Set<TranscriptCallback>();
  private errorCallbacks = new Set<ErrorCallback>();
  private stateCallbacks = new Set<StateCallback>();

  async initialize(_userId: string): Promise<void> {
    this.calls.push('initialize');
    if (this.ready) return;
    if (this.failInitialize) {
      this.report({ code: 'INIT_FAILED', message: 'Failed to initialize Augnito SDK' });
      throw new Error('SDK initialization failed - config not ready');
    }
    this.ready = true;
  }

  async preWarmAudioStream(): Promise<void> {
    this.calls.push('preWarmAudioStream');
  }

  async startRecording(): Promise<void> {
    this.calls.push('startRecording');
    if (this.holdStart) await new Promise<void>((resolve) => (this.releaseStart = resolve));
    if (this.failStartWith !== null) {
      this.report({ code: 'RECORDING_START_FAILED', message: this.failStartWith });
      throw new Error(this.failStartWith);
    }
    this.interim = '';
    this.recording = true;
    this.paused = false;
    this.emitState(true);
  }

  finishStart(): void {
    this.releaseStart?.();
    this.releaseStart = null;
  }

  async stopRecording(): Promise<string> {
    this.calls.push('stopRecording');
    this.recording = false;
    this.paused = false;
    this.emitState(false);
    if (this.failStop) {
      this.report({ code: 'RECORDING_STOP_FAILED', message: 'Failed to stop recording' });
      throw new Error('teardown threw');
    }
    return this.full;
  }

  pauseRecording(): boolean {
    this.calls.push('pauseRecording');
    if (!this.recording) return false;
    this.recording = false;
    this.paused = true;
    this.emitState(false);
    return true;
  }

  resumeRecording(): boolean {
    this.calls.push('resumeRecording');
    if (!this.paused) return false;
    this.paused = false;
    this.recording = true;
    this.interim = '';
    this.emitState(true);
    return true;
  }

  canResume(): boolean {
    return this.paused;
  }

  async prewarm(): Promise<boolean> {
    this.calls.push('prewarm');
    if (!this.ready || this.recording) return false;
    this.paused = true;
    return true;
  }

  cancelPrewarm(): void {
    this.calls.push('cancelPrewarm');
  }

  onTranscript(cb: TranscriptCallback) {
    this.transcriptCallbacks.add(cb);
    return () => this.transcriptCallbacks.delete(cb);
  }

  onError(cb: ErrorCallback) {
    this.errorCallbacks.add(cb);
    return () => this.errorCallbacks.delete(cb);
  }

  onStateChange(cb: StateCallback) {
    this.stateCallbacks.add(cb);
    return () => this.stateCallbacks.delete(cb);
  }

  getFullTranscript(): string {
    return this.full;
  }

  getInterimTranscript(): string {
    return this.interim;
  }

  setFullTranscript(text: string): void {
    this.full = text;
  }

  resetTranscript(): void {
    this.full = '';
    this.interim = '';
  }

  isReady(): boolean {
    return this.ready;
  }

  cleanup(): void {
    this.calls.push('cleanup');
    if (this.recording || this.paused) void this.stopRecording().catch(() => {});
    this.ready = false;
    this.transcriptCallbacks.clear();
    this.errorCallbacks.clear();
    this.stateCallbacks.clear();
    this.full = '';
    this.interim = '';
  }

  // ---- what the service would send ----

  partial(text: string): void {
    this.interim = text;
    this.emitTranscript({ transcript: text, isFinal: false, confidence: 0.8 });
  }

  final(chunk: string): void {
    this.full += `${chunk} `;
    this.emitTranscript({ transcript: this.full, isFinal: true, confidence: 0.95 });
  }

  loseConnection(): void {
    this.report({ code: 'CONNECTION_LOST', message: 'Augnito connection lost' });
  }

  report(error: SpeechServiceError): void {
    for (const cb of [...this.errorCallbacks]) cb(error);
  }

  subscriberCount(): number {
    return this.transcriptCallbacks.size + this.errorCallbacks.size + this.stateCallbacks.size;
  }

  private emitTranscript(update: TranscriptUpdate): void {
    for (const cb of [...this.transcriptCallbacks]) cb(update);
  }

  private emitState(isRecording: boolean): void {
    for (const cb of [...this.stateCallbacks]) cb({ isRecording });
  }
}

export class FakeRecognizer implements BrowserRecognizer {
  continuous = false;
  interimResults = false;
  lang = '';
  maxAlternatives = 0;
  onresult: ((event: RecognitionResultEvent) => void) | null = null;
  onerror: ((event: RecognitionErrorEvent) => void) | null = null;
  onend: (() => void) | null = null;
  running = false;
  startCalls = 0;
  stopCalls = 0;
  failStart: Error | null = null;

  start(): void {
    this.startCalls += 1;
    if (this.failStart) throw this.failStart;
    // Browsers refuse a second start with this wording.
    if (this.running) throw new Error("Failed to execute 'start' on 'SpeechRecognition': recognition has already started.");
    this.running = true;
  }

  stop(): void {
    this.stopCalls += 1;
    this.running = false;
  }

  /** Delivers results from `resultIndex` on; each part is its text and whether it is final. */
  result(parts: [string, boolean][], resultIndex = 0): void {
    const results = parts.map(([transcript, isFinal]) => Object.assign([{ transcript }], { isFinal }));
    this.onresult?.({ resultIndex, results });
  }

  fail(error: string): void {
    this.onerror?.({ error });
  }

  /** The recogniser stops by itself, as browsers do after a silence. */
  end(): void {
    this.running = false;
    this.onend?.();
  }
}
