/**
 * One streaming session with the speech vendor per UI instance: cold start with one retry on a
 * fresh client, full stop, warm pause and resume on the open socket, a prewarm that arms a muted
 * session ahead of the first press, and an idle teardown of paused sessions. Final chunks are
 * normalised into one running transcript.
 */
import { settings } from '../../core/settings';
import { writeStorage } from '../../core/storage';
import { dictationLog, DictationMetrics } from './dictationLog';
import { normalizeFinalChunk } from './normalizeChunk';
import { buildSpeechEngineConfig } from './speechSettings';
import type {
  RecordingState,
  SpeechEngineConfig,
  SpeechServiceError,
  SpeechServiceErrorCode,
  TranscriptUpdate,
  VendorClientCallbacks,
} from './types';
import {
  attempt,
  isInvalidUrl,
  messageOf,
  releaseSession,
  SOCKET_OPEN,
  SocketOpener,
  waitFor,
  type SpeechClient,
} from './sessionSocket';
import { CONNECTION_STATUS_KEY, VendorSpeechClient, withoutQuery } from './VendorSpeechClient';

export type { SpeechClient } from './sessionSocket';

export interface VendorSpeechServiceDeps {
  createClient(config: SpeechEngineConfig, callbacks: VendorClientCallbacks): SpeechClient;
  buildConfig(userId: string): SpeechEngineConfig;
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  metrics: Pick<typeof DictationMetrics, 'socketOpen' | 'tornDown'>;
  log(tag: string, message: string, detail?: unknown): void;
}

function defaultDeps(): VendorSpeechServiceDeps {
  return {
    createClient: (config, callbacks) => new VendorSpeechClient(config, callbacks, { speechUrl: settings().speechUrl }),
    buildConfig: (userId) => buildSpeechEngineConfig(userId),
    getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
    metrics: DictationMetrics,
    log: dictationLog,
  };
}

/** Audio tracks of the client's stream; a missing stream has none. */
function audioTracks(client: SpeechClient | null): MediaStreamTrack[] {
  return client?.captureStream?.getAudioTracks() ?? [];
}

export class VendorSpeechService {
  readonly PAUSE_IDLE_TEARDOWN_MS = 120_000;

  private augnitoInstance: SpeechClient | null = null;
  private isInitialized = false;
  private config: SpeechEngineConfig | null = null;
  private fullTranscript = '';
  private interimTranscript = '';
  private isRecordingState = false;
  private isStarting = false;
  private isStopping = false;
  private isPaused = false;
  private prewarmAborted = false;
  private idleTeardownTimer: ReturnType<typeof setTimeout> | null = null;
  private initPromise: Promise<void> | null = null;
  /** The prewarm under way, so that a start arriving meanwhile can wait for it. */
  private prewarmInFlight: Promise<boolean> | null = null;
  private readonly transcriptCallbacks = new Set<(update: TranscriptUpdate) => void>();
  private readonly errorCallbacks = new Set<(error: SpeechServiceError) => void>();
  private readonly stateCallbacks = new Set<(state: RecordingState) => void>();
  private readonly deps: VendorSpeechServiceDeps;
  private readonly opener: SocketOpener;

  constructor(deps: Partial<VendorSpeechServiceDeps> = {}) {
    this.deps = { ...defaultDeps(), ...deps };
    this.opener = new SocketOpener({
      getUserMedia: (constraints) => this.deps.getUserMedia(constraints),
      log: (tag, message, detail) => this.deps.log(tag, message, detail),
      socketOpened: () => this.deps.metrics.socketOpen(),
    });
  }

  // ---- Initialisation -------------------------------------------------------------------------

  initialize(userId: string): Promise<void> {
    if (this.isInitialized) return Promise.resolve();
    if (this.initPromise) return this.initPromise;
    this.initPromise = this.runInitialize(userId).finally(() => {
      this.initPromise = null;
    });
    return this.initPromise;
  }

  private async runInitialize(userId: string): Promise<void> {
    try {
      this.config = this.deps.buildConfig(userId);
      await this.buildFreshClient();
      this.isInitialized = true;
    } catch (error) {
      console.error('Failed to initialize Augnito SDK:', error);
      this.isInitialized = false;
      this.reportError('INIT_FAILED', 'Failed to initialize Augnito SDK', error);
      throw error;
    }
  }

  /** Asks for the microphone once and releases it, so the permission prompt comes early. */
  async preWarmAudioStream(): Promise<void> {
    try {
      const stream = await this.deps.getUserMedia({ audio: true });
      for (const track of stream.getTracks()) track.stop();
    } catch (error) {
      console.warn('Microphone pre-warm failed (will retry on record start):', error);
    }
  }

  private async buildFreshClient(): Promise<void> {
    this.dropClient();
    writeStorage(CONNECTION_STATUS_KEY, 'Off');
    if (!this.config) throw new Error('Augnito service not initialized. Call initialize() first.');
    const client = this.deps.createClient(this.config, this.resultCallbacks());
    this.augnitoInstance = client;
    if (!(await waitFor(() => Boolean(client.webClient)))) {
      throw new Error('SDK initialization failed - _webClient not created');
    }
    if (!(await waitFor(() => client.canPrepareSpeechURL()))) {
      throw new Error('SDK initialization failed - config not ready');
    }
    const url = client.prepareSpeechURL();
    if (isInvalidUrl(url)) throw new Error(`prepareSpeechURL() returned invalid URL: ${withoutQuery(url)}`);
  }

  private dropClient(): void {
    const client = this.augnitoInstance;
    if (!client) return;
    releaseSession(client);
    attempt(() => client.dispose());
    this.augnitoInstance = null;
  }

  // ---- Results --------------------------------------------------------------------------------

  private resultCallbacks(): VendorClientCallbacks {
    return {
      onPartialResult: (text) => {
        this.interimTranscript = text;
        this.emitTranscript({ transcript: text, isFinal: false, confidence: 0.8 });
      },
      onFinalResult: (result) => {
        const text = result.receivedText ?? '';
        if (text !== '') {
          this.fullTranscript += normalizeFinalChunk(text, this.fullTranscript);
          this.emitTranscript({ transcript: this.fullTranscript, isFinal: true, confidence: 0.95 });
        }
        return true;
      },
      onStateChanged: (connected) => {
        this.deps.log('state', `SDK onStateChanged → ${connected ? 'CONNECTED' : 'DISCONNECTED'}`);
        if (!connected && this.isRecordingState) this.reportError('CONNECTION_LOST', 'Augnito connection lost', '');
      },
      onIdleMic: () => this.handleServerIdle(),
    };
  }

  private handleServerIdle(): void {
    this.deps.log('idle', '⏲️ server idle (NO_DICTATION_STOP_MIC) → session ended; next start = cold');
    this.cancelIdleTeardown();
    this.isPaused = false;
    if (this.isRecordingState) {
      this.isRecordingState = false;
      this.emitState(false);
    }
  }

  /** One attempt, and on its failure one more on a fresh client. */
  private async openWithRetry(muted: boolean, onFirstFailure: (message: string) => void): Promise<void> {
    const first = this.augnitoInstance;
    try {
      if (!first) throw new Error('Augnito service not initialized. Call initialize() first.');
      await this.opener.open(first, muted, () => this.augnitoInstance === first);
    } catch (error) {
      if (!this.isInitialized) throw error;
      onFirstFailure(messageOf(error));
      await this.buildFreshClient();
      const fresh = this.augnitoInstance as SpeechClient;
      await this.opener.open(fresh, muted, () => this.augnitoInstance === fresh);
    }
  }

  // ---- Cold start and full stop ---------------------------------------------------------------

  async startRecording(): Promise<void> {
    if (this.isRecordingState) return;
    if (this.isStarting) {
      // A start during an arming prewarm waits for it and then goes live on what it armed.
      if (this.prewarmInFlight) await this.goLiveAfterPrewarm(this.prewarmInFlight);
      return;
    }
    if (!this.config || !this.augnitoInstance) {
      throw new Error('Augnito service not initialized. Call initialize() first.');
    }
    this.isStarting = true;
    this.deps.log('start', '🧊 COLD START begin (opening mic + WebSocket)…');
    this.interimTranscript = '';
    // The attempt's reset closes any paused socket, so a pending idle teardown has nothing left
    // to release and must not cut the new session short.
    this.cancelIdleTeardown();
    this.isPaused = false;
    try {
      await this.openWithRetry(false, (message) => {
        this.deps.log('start', '⚠️ attempt 1 failed → building fresh SDK instance', message);
        console.warn('Attempt 1 failed:', message);
        console.warn('Creating fresh SDK instance for retry...');
      });
      this.isRecordingState = true;
      this.isPaused = false;
      this.cancelIdleTeardown();
      this.emitState(true);
      this.deps.log('start', '✅ COLD START complete — socket OPEN, capturing');
    } catch (error) {
      const message = messageOf(error);
      this.deps.log('start', '❌ cold start FAILED', message);
      console.error('Failed to start recording:', error);
      this.releaseAfterFailedStart();
      this.reportError('RECORDING_START_FAILED', message || 'Failed to start recording', error);
      throw error;
    } finally {
      this.isStarting = false;
    }
  }

  /** A failed start leaves no socket and no capture stream behind. */
  private releaseAfterFailedStart(): void {
    if (this.augnitoInstance) releaseSession(this.augnitoInstance);
    this.isPaused = false;
  }

  private async goLiveAfterPrewarm(prewarm: Promise<boolean>): Promise<void> {
    const armed = await prewarm;
    if (this.isRecordingState) return;
    if (armed && this.isPaused && this.unmute('start')) return;
    // Nothing armed (failed, cancelled, or torn down meanwhile): the press still wants a live mic.
    await this.startRecording();
  }

  async stopRecording(): Promise<string> {
    if (this.isStopping) return this.fullTranscript;
    this.isStopping = true;
    try {
      this.cancelIdleTeardown();
      this.isPaused = false;
      this.isRecordingState = false;
      this.emitState(false);
      const client = this.augnitoInstance;
      if (client) {
        releaseSession(client);
        client.isConnecting = false;
        writeStorage(CONNECTION_STATUS_KEY, 'Off');
      }
      this.deps.metrics.tornDown();
      this.deps.log('stop', '🛑 FULL TEARDOWN done (socket closed, mic stopped). Next start = cold.');
      return this.fullTranscript;
    } catch (error) {
      console.error('Failed to stop recording:', error);
      this.isRecordingState = false;
      this.reportError('RECORDING_STOP_FAILED', 'Failed to stop recording', error);
      throw error;
    } finally {
      this.isStopping = false;
    }
  }

  // ---- Warm pause and resume ------------------------------------------------------------------

  private socketOpen(): boolean {
    return this.augnitoInstance?.socket?.readyState === SOCKET_OPEN;
  }

  private hasStream(): boolean {
    return Boolean(this.augnitoInstance?.captureStream);
  }

  pauseRecording(): boolean {
    const stream = this.hasStream();
    const open = this.socketOpen();
    if (!this.isRecordingState || !stream || !open) {
      this.deps.log(
        'pause',
        `✗ cannot warm-pause (recording=${this.isRecordingState} stream=${stream} socketOpen=${open}) → caller will FULL STOP`,
      );
      return false;
    }
    try {
      this.setMuted(true);
    } catch (error) {
      this.deps.log('pause', '✗ mute threw → caller will FULL STOP', messageOf(error));
      return false;
    }
    this.isPaused = true;
    this.isRecordingState = false;
    this.emitState(false);
    this.armIdleTeardown();
    this.deps.log('pause', '✅ WARM PAUSE — mic muted, socket KEPT OPEN (resume instant; auto-releases after long idle)');
    return true;
  }

  canResume(): boolean {
    return this.isPaused && this.hasStream() && this.socketOpen();
  }

  resumeRecording(): boolean {
    const stream = this.hasStream();
    const open = this.socketOpen();
    if (!this.isPaused || !stream || !open) {
      this.deps.log(
        'resume',
        `✗ not resumable (paused=${this.isPaused} stream=${stream} socketOpen=${open}) → caller will COLD START`,
      );
      this.isPaused = false;
      return false;
    }
    return this.unmute('resume');
  }

  /**
   * Turns a paused or armed session live. The client's muted flag goes too, so a stream that an
   * armed session has not created yet starts live.
   */
  private unmute(tag: 'resume' | 'start'): boolean {
    this.cancelIdleTeardown();
    try {
      this.setMuted(false);
    } catch (error) {
      this.deps.log(tag, '✗ unmute threw → caller will COLD START', messageOf(error));
      this.isPaused = false;
      return false;
    }
    this.isPaused = false;
    this.isRecordingState = true;
    this.interimTranscript = '';
    this.emitState(true);
    this.deps.log(tag, '✅ WARM RESUME — unmuted existing socket, NO reconnect (should be ~0ms)');
    return true;
  }

  private setMuted(muted: boolean): void {
    const client = this.augnitoInstance;
    if (!client) return;
    client.muted = muted;
    for (const track of audioTracks(client)) track.enabled = !muted;
  }

  // ---- Prewarm --------------------------------------------------------------------------------

  prewarm(): Promise<boolean> {
    if (!this.isInitialized || !this.augnitoInstance) return Promise.resolve(false);
    if (this.isRecordingState || this.isStarting || this.isStopping) return Promise.resolve(false);
    if (this.canResume()) return Promise.resolve(true);
    this.isStarting = true;
    this.prewarmAborted = false;
    const run = this.runPrewarm().finally(() => {
      this.isStarting = false;
      this.prewarmInFlight = null;
    });
    this.prewarmInFlight = run;
    return run;
  }

  private async runPrewarm(): Promise<boolean> {
    this.deps.log('prewarm', '🔌 arming session ahead of first press (open socket, then mute)…');
    try {
      await this.openWithRetry(true, (message) => {
        this.deps.log('prewarm', `attempt 1 failed → fresh instance: ${message}`);
      });
      if (!this.isInitialized) throw new Error('speech service cleaned up while arming');
    } catch (error) {
      this.deps.log('prewarm', `prewarm failed (first press will cold-start): ${messageOf(error)}`);
      this.releaseAfterFailedStart();
      return false;
    }
    const client = this.augnitoInstance;
    if (this.prewarmAborted) {
      if (client) {
        releaseSession(client);
        client.muted = false;
      }
      this.isPaused = false;
      this.deps.log('prewarm', '✋ prewarm aborted (generation started) — mic released, not armed');
      return false;
    }
    this.setMuted(true);
    this.isPaused = true;
    this.isRecordingState = false;
    this.interimTranscript = '';
    this.armIdleTeardown();
    this.deps.log('prewarm', '✅ session ARMED (socket open, mic muted) — first press instant; auto-releases after long idle');
    return true;
  }

  cancelPrewarm(): void {
    this.prewarmAborted = true;
  }

  // ---- Idle teardown --------------------------------------------------------------------------

  private armIdleTeardown(): void {
    this.cancelIdleTeardown();
    this.idleTeardownTimer = setTimeout(() => {
      this.idleTeardownTimer = null;
      if (!this.isPaused) return;
      this.isPaused = false;
      this.deps.log('idle', 'paused session idle too long → full teardown');
      this.stopRecording().catch(() => undefined);
    }, this.PAUSE_IDLE_TEARDOWN_MS);
  }

  private cancelIdleTeardown(): void {
    if (this.idleTeardownTimer !== null) clearTimeout(this.idleTeardownTimer);
    this.idleTeardownTimer = null;
  }

  // ---- Subscriptions and transcript -----------------------------------------------------------

  onTranscript(cb: (update: TranscriptUpdate) => void): () => void {
    this.transcriptCallbacks.add(cb);
    return () => this.transcriptCallbacks.delete(cb);
  }

  onError(cb: (error: SpeechServiceError) => void): () => void {
    this.errorCallbacks.add(cb);
    return () => this.errorCallbacks.delete(cb);
  }

  onStateChange(cb: (state: RecordingState) => void): () => void {
    this.stateCallbacks.add(cb);
    return () => this.stateCallbacks.delete(cb);
  }

  getFullTranscript(): string {
    return this.fullTranscript;
  }

  getInterimTranscript(): string {
    return this.interimTranscript;
  }

  setFullTranscript(text: string): void {
    this.fullTranscript = text;
  }

  resetTranscript(): void {
    this.fullTranscript = '';
    this.interimTranscript = '';
  }

  isReady(): boolean {
    return this.isInitialized;
  }

  cleanup(): void {
    if (this.isRecordingState) {
      this.stopRecording().catch((error) => console.error('Failed to stop recording during cleanup:', error));
    }
    this.cancelIdleTeardown();
    this.dropClient();
    this.isInitialized = false;
    this.isPaused = false;
    this.transcriptCallbacks.clear();
    this.errorCallbacks.clear();
    this.stateCallbacks.clear();
    this.fullTranscript = '';
    this.interimTranscript = '';
  }

  private reportError(code: SpeechServiceErrorCode, message: string, details: unknown): void {
    const record: SpeechServiceError = { code, message, details: details ?? '' };
    console.error('Augnito SDK error:', record);
    for (const cb of [...this.errorCallbacks]) this.callSafely(() => cb(record));
  }

  private emitTranscript(update: TranscriptUpdate): void {
    for (const cb of [...this.transcriptCallbacks]) this.callSafely(() => cb(update));
  }

  private emitState(isRecording: boolean): void {
    for (const cb of [...this.stateCallbacks]) this.callSafely(() => cb({ isRecording }));
  }

  /** A subscriber's exception is logged and never breaks the session or the other subscribers. */
  private callSafely(call: () => void): void {
    try {
      call();
    } catch (error) {
      console.error('Speech subscriber failed:', error);
    }
  }
}
