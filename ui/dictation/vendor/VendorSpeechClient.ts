/**
 * Our client of the speech vendor's socket protocol: it builds the speech URL, opens the socket,
 * captures the microphone once the socket is open and streams it as 16 kHz mono S16LE PCM, one
 * binary frame every 100 ms, and turns the service's JSON messages into result callbacks.
 *
 * Windows share the key "AugnitoConnectionStatus": "On" while a session is live, "Off" once it is
 * cleared, and "RequestOff" when another window asks the live session to stop.
 */
import { readStorage, writeStorage } from '../../core/storage';
import { PcmFrameBatcher } from './pcm';
import type { FinalResult, SpeechEngineConfig, VendorClientCallbacks } from './types';

export const CONNECTION_STATUS_KEY = 'AugnitoConnectionStatus';
export const SPEECH_CONTENT_TYPE =
  'audio/x-raw,+layout=(string)interleaved,+rate=(int)16000,+format=(string)S16LE,+channels=(int)1';
export const FRAME_INTERVAL_MS = 100;

const SOCKET_CONNECTING = 0;
const SOCKET_OPEN = 1;

/** The part of a WebSocket the client and the session use. */
export interface SpeechSocket {
  readonly readyState: number;
  readonly url: string;
  binaryType: BinaryType;
  send(data: ArrayBuffer): void;
  close(code?: number, reason?: string): void;
  addEventListener(type: 'open' | 'close' | 'error' | 'message', listener: (event: Event) => void): void;
}

/** A running capture graph: stopping it stops the audio processing, not the tracks. */
export interface PcmCaptureHandle {
  stop(): void;
}

/** What sends the captured audio: stopping it ends the 100 ms frames and the audio graph. */
export interface SpeechRecorder {
  stop(): void;
}

export interface VendorClientDeps {
  /** The socket address without its query (the regional host's "/v2/speechapi"). */
  speechUrl: string;
  openSocket(url: string): SpeechSocket;
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  startCapture(stream: MediaStream, onPcm: (chunk: ArrayBuffer) => void): Promise<PcmCaptureHandle>;
  /** Where the other windows' storage events arrive. */
  storageEvents: EventTarget | null;
}

export const CAPTURE_CONSTRAINTS: MediaStreamConstraints = {
  audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
};

function defaultDeps(): Omit<VendorClientDeps, 'speechUrl'> {
  return {
    openSocket: (url) => new WebSocket(url),
    getUserMedia: (constraints) => navigator.mediaDevices.getUserMedia(constraints),
    startCapture: async (stream, onPcm) => (await import('./audioCapture')).startPcmCapture(stream, onPcm),
    storageEvents: typeof window === 'undefined' ? null : window,
  };
}

/** The address with its query cut off: the only form of a speech URL that may be logged. */
export function withoutQuery(url: string): string {
  const at = url.indexOf('?');
  return at < 0 ? url : url.slice(0, at);
}

/** The speech URL: the base address and the query keys in the order the service requires. */
export function buildSpeechUrl(base: string, config: SpeechEngineConfig): string {
  const value = (v: string | undefined) => encodeURIComponent(String(v));
  return (
    `${base}?content-type=${SPEECH_CONTENT_TYPE}` +
    `&accountcode=${value(config.accountCode)}` +
    `&accesskey=${value(config.accessKey)}` +
    `&lmid=${value(config.lmId)}` +
    `&usertag=${value(config.userTag)}` +
    `&logintoken=&noisect=1&otherinfo=` +
    `&sourceapp=${value(config.sourceApp)}`
  );
}

/** The connection part: knows where to connect and how to open a socket there. */
export class SpeechConnection {
  constructor(
    readonly baseUrl: string,
    private readonly open: (url: string) => SpeechSocket,
  ) {}

  openSocket(url: string): SpeechSocket {
    const socket = this.open(url);
    socket.binaryType = 'arraybuffer';
    return socket;
  }
}

interface ServiceMessage {
  Status?: unknown;
  Type?: unknown;
  Event?: { Type?: unknown; Value?: unknown } | null;
  Result?: { Final?: unknown; Transcript?: unknown; IsCommand?: unknown; Action?: unknown } | null;
}

export class VendorSpeechClient {
  socket: SpeechSocket | null = null;
  captureStream: MediaStream | null = null;
  recorder: SpeechRecorder | null = null;
  isConnecting = false;
  webClient: SpeechConnection | null;
  /** While set, audio tracks are disabled (also those of a stream created later). */
  muted = false;

  private readonly deps: VendorClientDeps;
  /** The socket whose session has not ended yet. */
  private liveSocket: SpeechSocket | null = null;
  /** Words of the last partial result that no final result has covered yet. */
  private pendingPartial = '';
  private readonly onStorage = (event: Event) => this.handleStorage(event as StorageEvent);

  constructor(
    readonly config: SpeechEngineConfig,
    private readonly callbacks: VendorClientCallbacks,
    deps: Partial<VendorClientDeps> & Pick<VendorClientDeps, 'speechUrl'>,
  ) {
    this.deps = { ...defaultDeps(), ...deps };
    this.webClient = new SpeechConnection(this.deps.speechUrl, this.deps.openSocket);
    this.deps.storageEvents?.addEventListener('storage', this.onStorage);
  }

  /** True once the URL can be built: a connection part with an address and a full config. */
  canPrepareSpeechURL(): boolean {
    return this.webClient !== null && this.webClient.baseUrl !== '' && this.config !== undefined;
  }

  prepareSpeechURL(): string {
    if (!this.webClient || !this.webClient.baseUrl) return '';
    return buildSpeechUrl(this.webClient.baseUrl, this.config);
  }

  /** With no live socket, open one at once; with one, end listening. */
  toggleListening(): void {
    const socket = this.socket;
    if (socket && socket === this.liveSocket && socket.readyState <= SOCKET_OPEN) {
      this.endSession(socket);
      return;
    }
    this.startListening();
  }

  /** Mutes or unmutes the microphone; a muted stream keeps sending silence. */
  setMuted(muted: boolean): void {
    this.muted = muted;
    for (const track of this.captureStream?.getAudioTracks() ?? []) track.enabled = !muted;
  }

  /** Stops following the other windows; the session service calls it when it drops the client. */
  dispose(): void {
    this.deps.storageEvents?.removeEventListener('storage', this.onStorage);
  }

  private startListening(): void {
    if (readStorage(CONNECTION_STATUS_KEY) === 'On') {
      console.warn('Speech session not started: another session is marked live');
      return;
    }
    if (!this.webClient) return;
    this.isConnecting = true;
    this.pendingPartial = '';
    this.callbacks.onPartialResult('');
    const socket = this.webClient.openSocket(this.prepareSpeechURL());
    this.socket = socket;
    this.liveSocket = socket;
    socket.addEventListener('open', () => {
      if (!this.isCurrent(socket)) return;
      this.isConnecting = false;
      this.callbacks.onPartialResult('');
      this.callbacks.onStateChanged(true);
      void this.startCapture(socket);
    });
    socket.addEventListener('message', (event) => {
      if (this.isCurrent(socket)) this.handleMessage((event as MessageEvent).data);
    });
    socket.addEventListener('close', () => {
      if (this.isCurrent(socket)) this.endSession(socket);
    });
    socket.addEventListener('error', () => {
      if (this.isCurrent(socket)) console.warn('Speech socket error');
    });
  }

  /** Events of a socket count only while it is both the client's socket and still live. */
  private isCurrent(socket: SpeechSocket): boolean {
    return socket === this.socket && socket === this.liveSocket;
  }

  private async startCapture(socket: SpeechSocket): Promise<void> {
    let stream: MediaStream;
    try {
      stream = await this.deps.getUserMedia(CAPTURE_CONSTRAINTS);
    } catch (error) {
      console.warn('Microphone unavailable for the speech session:', error);
      if (this.isCurrent(socket)) this.endSession(socket);
      return;
    }
    const stillWanted = () => this.isCurrent(socket) && socket.readyState === SOCKET_OPEN;
    if (!stillWanted()) {
      stopTracks(stream);
      return;
    }
    this.captureStream = stream;
    // A session armed or paused before the stream existed never sends live audio.
    for (const track of stream.getAudioTracks()) {
      track.enabled = !this.muted;
      track.addEventListener('ended', () => {
        if (this.captureStream === stream && this.isCurrent(socket)) {
          console.warn('Microphone went away during the speech session');
          this.endSession(socket);
        }
      });
    }
    const batcher = new PcmFrameBatcher();
    let capture: PcmCaptureHandle;
    try {
      capture = await this.deps.startCapture(stream, (chunk) => batcher.push(chunk));
    } catch (error) {
      console.warn('Audio capture could not start:', error);
      if (this.isCurrent(socket)) this.endSession(socket);
      else stopTracks(stream);
      return;
    }
    if (!stillWanted() || this.captureStream !== stream) {
      capture.stop();
      if (this.captureStream !== stream) stopTracks(stream);
      return;
    }
    const timer = setInterval(() => {
      const frame = batcher.take();
      if (frame && socket.readyState === SOCKET_OPEN) socket.send(frame);
    }, FRAME_INTERVAL_MS);
    this.recorder = {
      stop() {
        clearInterval(timer);
        capture.stop();
        batcher.clear();
      },
    };
  }

  private handleMessage(data: unknown): void {
    if (typeof data !== 'string') return;
    let message: ServiceMessage;
    try {
      message = JSON.parse(data) as ServiceMessage;
    } catch {
      console.warn('Speech service sent a message that is not JSON; ignored');
      return;
    }
    if (!message || typeof message !== 'object') return;
    if (message.Type === 'meta') {
      this.handleSessionEvent(message.Event);
      return;
    }
    if (message.Type !== 'None' && message.Type !== undefined) {
      console.warn('Speech service message of unknown type ignored:', String(message.Type));
      return;
    }
    const result = message.Result;
    if (!result || typeof result !== 'object') return;
    if (message.Status !== undefined && message.Status !== 0) console.warn('Speech result with status', message.Status);
    const transcript = typeof result.Transcript === 'string' ? result.Transcript : '';
    if (result.Final !== true) {
      this.pendingPartial = transcript;
      this.callbacks.onPartialResult(transcript);
      return;
    }
    this.pendingPartial = '';
    if (result.IsCommand === true) {
      if (String(result.Action ?? '').toLowerCase() === 'stopmic' && this.socket) this.endSession(this.socket);
      return;
    }
    this.deliverFinal({ receivedText: transcript });
  }

  private deliverFinal(result: FinalResult): void {
    this.callbacks.onPartialResult('');
    // The answer only says whether the page may insert the text itself; this client never does.
    this.callbacks.onFinalResult(result);
  }

  private handleSessionEvent(event: ServiceMessage['Event']): void {
    const type = event && typeof event === 'object' ? String(event.Type ?? '') : '';
    switch (type) {
      case 'SESSION_CREATED':
        writeStorage(CONNECTION_STATUS_KEY, 'On');
        break;
      case 'NO_DICTATION_STOP_MIC':
        this.callbacks.onIdleMic();
        break;
      case 'SERVICE_DOWN':
      case 'INVALID_AUTH_CREDENTIALS':
      case 'LOW_BANDWIDTH':
        console.warn('Speech service event:', type);
        break;
      default:
        console.info('Speech service event ignored:', type || '(none)');
    }
  }

  private handleStorage(event: StorageEvent): void {
    if (event.key !== CONNECTION_STATUS_KEY || event.newValue !== 'RequestOff') return;
    const socket = this.socket;
    if (socket && this.isCurrent(socket) && socket.readyState === SOCKET_OPEN) this.endSession(socket);
  }

  /**
   * Ends the live session: words still pending in a partial result are handed over as a final
   * result first (the socket is going away, so no final will come for them), then the capture,
   * the socket and the shared status are released and the state callback hears of it.
   */
  private endSession(socket: SpeechSocket): void {
    if (socket !== this.liveSocket) return;
    this.liveSocket = null;
    const pending = this.pendingPartial.trim();
    this.pendingPartial = '';
    if (pending !== '') this.deliverFinal({ receivedText: pending });
    this.callbacks.onPartialResult('');
    try {
      this.recorder?.stop();
    } catch {
      // Already stopped.
    }
    this.recorder = null;
    if (this.captureStream) stopTracks(this.captureStream);
    this.captureStream = null;
    if (socket.readyState === SOCKET_CONNECTING || socket.readyState === SOCKET_OPEN) {
      try {
        socket.close(1000);
      } catch {
        // Already closing.
      }
    }
    this.isConnecting = false;
    writeStorage(CONNECTION_STATUS_KEY, 'Off');
    this.callbacks.onStateChanged(false);
  }
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) {
    try {
      track.stop();
    } catch {
      // A track that cannot stop is already gone.
    }
  }
}
