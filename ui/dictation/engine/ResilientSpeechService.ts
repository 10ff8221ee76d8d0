/**
 * The dictation engine that every screen uses. It drives the vendor session and absorbs every one
 * of its failures: first by re-creating the session, then by the web view's own recogniser, and
 * last by manual typing, in which a screen shows a running recording and the user types.
 */
import { eventTracker } from '../../core/events/eventTracker';
import {
  createBrowserRecognizer,
  prepareRecognizer,
  splitResults,
  type BrowserRecognizer,
  type RecognitionResultEvent,
  type RecognizerFactory,
} from './browserRecognizer';
import type {
  DictationLogFn,
  ErrorCallback,
  RecordingState,
  SpeechServiceError,
  StateCallback,
  TranscriptCallback,
  TranscriptUpdate,
  Unsubscribe,
  VendorSession,
} from './vendorSession';
import { Subscribers } from './subscribers';

export type TrackFn = (eventType: string, phase: 'stt', payload: Record<string, unknown>) => void;

export interface ResilientSpeechDeps {
  vendor: VendorSession;
  dictationLog?: DictationLogFn;
  track?: TrackFn;
  createRecognizer?: RecognizerFactory;
  sleep?: (ms: number) => Promise<void>;
}

/** How long a re-created vendor session waits before it initialises again. */
export const REINITIALIZE_DELAY_MS = 2000;

const FALLBACK_FINAL_CONFIDENCE = 0.8;
const FALLBACK_INTERIM_CONFIDENCE = 0.6;
/** Pending words kept at a connection loss were never confirmed by the vendor. */
const COMMITTED_INTERIM_CONFIDENCE = 0.6;

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  return '';
}

function consoleLog(tag: string, message: string, detail?: unknown): void {
  const line = `[DICT:${tag}] ${message}`;
  if (detail === undefined) console.info(line);
  else console.info(line, detail);
}

function sleepFor(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export class ResilientSpeechService {
  userId = '';
  isInitialized = false;
  recoveryMode = false;
  recoveryAttempts = 0;
  readonly maxRecoveryAttempts = 3;
  isInternallyRecording = false;
  fallbackTranscript = '';
  fallbackInterimTranscript = '';
  lastKnownTranscript = '';
  speechRecognition: BrowserRecognizer | null = null;
  manualModeActive = false;

  private readonly transcriptCallbacks = new Subscribers<TranscriptUpdate>('Transcript callback error:');
  /** Held but never called: screens learn of trouble only through the recording state and the text. */
  private readonly errorCallbacks = new Subscribers<SpeechServiceError>('Error callback error:');
  private readonly stateCallbacks = new Subscribers<RecordingState>('State callback error:');

  private readonly vendor: VendorSession;
  private readonly log: DictationLogFn;
  private readonly track: TrackFn;
  private readonly createRecognizer: RecognizerFactory;
  private readonly sleep: (ms: number) => Promise<void>;

  /** The forwarding subscriptions on the vendor session, held once per session lifetime. */
  private forwarding: Unsubscribe[] = [];
  /** The recovery under way; a second failure while it runs joins it. */
  private recovery: Promise<void> | null = null;
  /** The vendor session last reported a live microphone. */
  private vendorLive = false;
  /** The recogniser was started by a fallback start and not stopped since. */
  private recognizerActive = false;

  constructor(deps: ResilientSpeechDeps) {
    this.vendor = deps.vendor;
    this.log = deps.dictationLog ?? consoleLog;
    this.track = deps.track ?? ((type, phase, payload) => eventTracker.enqueueRaw(type, phase, payload));
    this.createRecognizer = deps.createRecognizer ?? (() => createBrowserRecognizer());
    this.sleep = deps.sleep ?? sleepFor;
  }

  // ---- initialisation, start and stop ----

  async initialize(userId: string): Promise<void> {
    this.userId = userId;
    try {
      await this.vendor.initialize(userId);
      await this.preWarmMicrophone();
      this.isInitialized = true;
      this.recoveryMode = false;
      this.recoveryAttempts = 0;
      this.subscribeForwarding();
    } catch (error) {
      const message = messageOf(error);
      console.warn('⚠ Primary Augnito initialization failed:', message);
      this.track('stt_failure', 'stt', { error_type: 'initialization_failed', message: message || 'unknown' });
      await this.enterRecovery();
      this.isInitialized = true;
    }
  }

  async startRecording(): Promise<void> {
    this.isInternallyRecording = true;
    this.fallbackTranscript = '';
    this.fallbackInterimTranscript = '';
    this.log('bp', `startRecording — recoveryMode=${this.recoveryMode}`);
    if (this.recoveryMode) {
      this.log('bp', '⚠️ already in RECOVERY MODE → using browser/fallback STT (not Augnito)');
      this.startOnFallback();
      return;
    }
    try {
      await this.vendor.startRecording();
    } catch (error) {
      const message = messageOf(error);
      this.log('bp', `❌ primary Augnito start FAILED → enabling RECOVERY/fallback: ${message}`);
      console.warn('Primary recording start failed:', error);
      this.track('stt_failure', 'stt', { error_type: 'recording_start_failed', message: message || 'unknown' });
      await this.enterRecovery();
      this.startOnFallback();
      return;
    }
    this.emitState(true);
    this.log('bp', '✅ primary Augnito path OK');
  }

  async stopRecording(): Promise<string> {
    this.isInternallyRecording = false;
    const onFallback = this.recognizerActive || this.manualModeActive;
    if (!this.recoveryMode && this.vendor.isReady()) {
      try {
        const text = await this.vendor.stopRecording();
        this.emitState(false);
        // A recording that ran on the fallback ends on the fallback text, even when a re-created
        // session holds text of its own.
        if (text.trim() && !onFallback) return text;
      } catch (error) {
        console.warn('Primary recording stop failed, using fallback:', error);
      }
    }
    const text = this.fallbackText();
    this.stopFallback();
    this.emitState(false);
    return text;
  }

  pauseRecording(): boolean {
    if (this.recoveryMode || !this.vendor.isReady()) return false;
    try {
      if (!this.vendor.pauseRecording()) return false;
      this.isInternallyRecording = false;
      this.emitState(false);
      return true;
    } catch {
      return false;
    }
  }

  resumeRecording(): boolean {
    if (this.recoveryMode || !this.vendor.isReady()) return false;
    try {
      if (!this.vendor.resumeRecording()) return false;
      this.isInternallyRecording = true;
      this.emitState(true);
      return true;
    } catch {
      return false;
    }
  }

  canResume(): boolean {
    if (this.recoveryMode || !this.vendor.isReady()) return false;
    try {
      return this.vendor.canResume();
    } catch {
      return false;
    }
  }

  async prewarm(): Promise<boolean> {
    if (this.recoveryMode || !this.vendor.isReady()) return false;
    try {
      return await this.vendor.prewarm();
    } catch {
      return false;
    }
  }

  cancelPrewarm(): void {
    try {
      this.vendor.cancelPrewarm();
    } catch {
      // Nothing is armed that a failure here could leave behind.
    }
  }

  isReady(): boolean {
    return this.isInitialized;
  }

  // ---- subscriptions ----

  onTranscript(cb: TranscriptCallback): Unsubscribe {
    return this.transcriptCallbacks.add(cb);
  }

  onError(cb: ErrorCallback): Unsubscribe {
    return this.errorCallbacks.add(cb);
  }

  onStateChange(cb: StateCallback): Unsubscribe {
    return this.stateCallbacks.add(cb);
  }

  // ---- transcripts ----

  getFullTranscript(): string {
    if (!this.recoveryMode && this.vendor.isReady()) {
      const vendorText = this.vendor.getFullTranscript();
      if (vendorText.trim()) return vendorText;
    }
    return this.fallbackTranscript || this.lastKnownTranscript;
  }

  getInterimTranscript(): string {
    if (!this.recoveryMode) {
      const vendorInterim = this.vendor.getInterimTranscript();
      if (vendorInterim) return vendorInterim;
    }
    return this.fallbackInterimTranscript;
  }

  setFullTranscript(text: string): void {
    if (!this.recoveryMode && this.vendor.isReady()) this.vendor.setFullTranscript(text);
    this.fallbackTranscript = text;
    this.lastKnownTranscript = text;
  }

  resetTranscript(): void {
    if (this.vendor.isReady()) this.vendor.resetTranscript();
    this.fallbackTranscript = '';
    this.fallbackInterimTranscript = '';
    this.lastKnownTranscript = '';
  }

  // ---- notices ----

  private notifyTranscript(update: TranscriptUpdate): void {
    this.transcriptCallbacks.notify(update);
  }

  private emitState(isRecording: boolean): void {
    this.stateCallbacks.notify({ isRecording });
  }

  private subscribeForwarding(): void {
    for (const off of this.forwarding) off();
    this.forwarding = [
      this.vendor.onTranscript((update) => {
        this.lastKnownTranscript = this.vendor.getFullTranscript();
        this.notifyTranscript(update);
      }),
      this.vendor.onError((error) => {
        console.warn('Augnito SDK error (absorbed):', error);
        void this.handleVendorError(error);
      }),
      this.vendor.onStateChange((state) => {
        this.vendorLive = state.isRecording;
        this.emitState(state.isRecording);
      }),
    ];
  }

  private async preWarmMicrophone(): Promise<void> {
    try {
      await this.vendor.preWarmAudioStream();
    } catch (error) {
      console.warn('Microphone pre-warm failed (will retry on record start):', error);
    }
  }

  // ---- recovery ----

  private async handleVendorError(error: SpeechServiceError): Promise<void> {
    console.log(`Handling SDK error: ${error.code} - ${error.message}`);
    switch (error.code) {
      case 'CONNECTION_LOST':
        if (this.recoveryAttempts < this.maxRecoveryAttempts) {
          console.log('Attempting to recover from connection loss...');
          await this.enterRecovery();
        } else {
          console.log('Max recovery attempts reached, enabling permanent fallback mode');
          this.manualModeActive = true;
        }
        return;
      case 'RECORDING_START_FAILED':
        console.log('Recording start failed, trying fallback recording...');
        this.fallbackStart();
        return;
      case 'RECORDING_STOP_FAILED':
        console.log('Recording stop failed, using fallback transcript...');
        this.stopFallback();
        return;
      default:
        console.log(`Generic error recovery for: ${error.code}`);
        if (this.recoveryAttempts < this.maxRecoveryAttempts) await this.enterRecovery();
    }
  }

  private enterRecovery(): Promise<void> {
    if (this.recovery) return this.recovery;
    this.recoveryMode = true;
    this.recoveryAttempts += 1;
    console.log(`Entering recovery mode (attempt ${this.recoveryAttempts})`);
    this.recovery = this.runRecoveryStrategies().finally(() => {
      this.recovery = null;
    });
    return this.recovery;
  }

  private async runRecoveryStrategies(): Promise<void> {
    const strategies: [string, () => Promise<void>][] = [
      ['sdk_reinitialize', () => this.reinitializeVendor()],
      ['browser_speech_api', async () => this.setUpRecognizer()],
    ];
    for (const [name, run] of strategies) {
      try {
        await run();
        console.log(`Recovery strategy '${name}' succeeded`);
        return;
      } catch (error) {
        console.warn(`Recovery strategy '${name}' failed:`, error);
      }
    }
  }

  private async reinitializeVendor(): Promise<void> {
    try {
      this.commitPendingWords();
      const wasLive = this.vendorLive;
      this.vendor.cleanup();
      this.forwarding = [];
      if (wasLive) {
        // The cleanup ended the recording; the screen shows that and the user starts again.
        this.vendorLive = false;
        this.isInternallyRecording = false;
        this.emitState(false);
      }
      await this.sleep(REINITIALIZE_DELAY_MS);
      await this.vendor.initialize(this.userId);
      // The new session continues the running text rather than starting from nothing.
      if (this.lastKnownTranscript) this.vendor.setFullTranscript(this.lastKnownTranscript);
      await this.preWarmMicrophone();
      this.subscribeForwarding();
      this.recoveryMode = false;
    } catch (error) {
      throw new Error(`SDK reinitialize failed: ${messageOf(error)}`, { cause: error });
    }
  }

  /**
   * The vendor's pending words are dropped by its cleanup. Before that, they join the running
   * transcript, so that words spoken up to a lost connection stay with the user.
   */
  private commitPendingWords(): void {
    const pending = this.vendor.getInterimTranscript().trim();
    if (!pending) return;
    const base = this.vendor.getFullTranscript() || this.lastKnownTranscript;
    this.lastKnownTranscript = base.trim() ? `${base.trimEnd()} ${pending} ` : `${pending} `;
    this.notifyTranscript({ transcript: this.lastKnownTranscript, isFinal: true, confidence: COMMITTED_INTERIM_CONFIDENCE });
  }

  // ---- fallbacks ----

  private setUpRecognizer(): void {
    // One recogniser serves every later recovery; a second one could keep listening unseen.
    if (this.speechRecognition) return;
    const recognizer = prepareRecognizer(this.createRecognizer(), {
      onResult: (event) => this.handleRecognizerResult(event),
      onEnd: () => this.restartRecognizer(recognizer),
    });
    this.speechRecognition = recognizer;
  }

  /** Browsers end recognition after a silence; while the user dictates it starts again. */
  private restartRecognizer(recognizer: BrowserRecognizer): void {
    if (recognizer !== this.speechRecognition) return;
    if (!this.isInternallyRecording || this.manualModeActive) {
      this.recognizerActive = false;
      return;
    }
    try {
      recognizer.start();
    } catch (error) {
      console.warn('Failed to restart speech recognition:', error);
    }
  }

  private handleRecognizerResult(event: RecognitionResultEvent): void {
    const { finalText, interimText } = splitResults(event);
    if (finalText) {
      this.fallbackTranscript += `${finalText} `;
      this.lastKnownTranscript = this.fallbackTranscript;
      // The final replaces what was pending; a stale interim would show those words twice.
      this.fallbackInterimTranscript = interimText;
      this.notifyTranscript({ transcript: this.fallbackTranscript, isFinal: true, confidence: FALLBACK_FINAL_CONFIDENCE });
    }
    if (interimText) {
      this.fallbackInterimTranscript = interimText;
      this.notifyTranscript({ transcript: interimText, isFinal: false, confidence: FALLBACK_INTERIM_CONFIDENCE });
    }
  }

  private startOnFallback(): void {
    this.log('bp', '🛟 fallback recording begins (browser recogniser, else manual typing)');
    this.fallbackStart();
    this.emitState(true);
  }

  private fallbackStart(): void {
    // The fallback continues the text the screen seeded or the vendor last had.
    if (!this.fallbackTranscript.trim() && this.lastKnownTranscript.trim()) {
      this.fallbackTranscript = `${this.lastKnownTranscript.trimEnd()} `;
    }
    if (this.speechRecognition && !this.manualModeActive) {
      try {
        this.speechRecognition.start();
        this.recognizerActive = true;
        return;
      } catch (error) {
        console.warn('Speech recognition start failed:', error);
        if (messageOf(error).includes('already started')) {
          this.recognizerActive = true;
          return;
        }
      }
    }
    console.warn('All automatic transcription methods failed. Manual typing mode enabled.');
    this.manualModeActive = true;
  }

  private stopFallback(): void {
    if (this.speechRecognition) {
      try {
        this.speechRecognition.stop();
      } catch (error) {
        console.warn('Speech recognition stop failed:', error);
      }
    }
    this.recognizerActive = false;
    this.manualModeActive = false;
  }

  private fallbackText(): string {
    if (this.fallbackTranscript.trim()) return this.fallbackTranscript.trim();
    return this.lastKnownTranscript || '';
  }
}
