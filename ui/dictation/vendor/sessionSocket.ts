/**
 * One attempt to open a speech socket on a given client: probe the microphone, reset the client,
 * open the socket and poll until it is open, refused or late. Also the client's own release steps
 * and the short waits for a freshly built client, which the session shares.
 */
import { writeStorage } from '../../core/storage';
import { CONNECTION_STATUS_KEY, withoutQuery, type SpeechSocket, type VendorSpeechClient } from './VendorSpeechClient';

export const SOCKET_OPEN = 1;
const SOCKET_CLOSING = 2;

export const CLIENT_CHECKS = 20;
export const CLIENT_CHECK_INTERVAL_MS = 100;
export const SOCKET_WAIT_MS = 10_000;
export const SOCKET_POLL_START_MS = 50;
export const SOCKET_POLL_STEP_MS = 50;
export const SOCKET_POLL_MAX_MS = 300;

/** The client as the session drives it; `VendorSpeechClient` is the real one. */
export type SpeechClient = Pick<
  VendorSpeechClient,
  | 'socket'
  | 'captureStream'
  | 'recorder'
  | 'isConnecting'
  | 'webClient'
  | 'muted'
  | 'prepareSpeechURL'
  | 'canPrepareSpeechURL'
  | 'toggleListening'
  | 'dispose'
>;

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : '';
}

export function isInvalidUrl(url: string): boolean {
  return !url || url.includes('undefined');
}

/** Runs one teardown step; each stands alone, so one broken part never keeps the others alive. */
export function attempt(step: () => void): void {
  try {
    step();
  } catch {
    // Ignored on purpose: see above.
  }
}

/** Up to 20 checks, 100 ms apart. */
export async function waitFor(ready: () => boolean): Promise<boolean> {
  for (let check = 1; ; check++) {
    if (ready()) return true;
    if (check >= CLIENT_CHECKS) return false;
    await sleep(CLIENT_CHECK_INTERVAL_MS);
  }
}

/** Closes and forgets the socket, recorder and capture stream, each on its own. */
export function releaseSession(client: SpeechClient): void {
  attempt(() => client.socket?.close());
  client.socket = null;
  attempt(() => client.recorder?.stop());
  client.recorder = null;
  for (const track of client.captureStream?.getTracks() ?? []) attempt(() => track.stop());
  client.captureStream = null;
}

export interface AttemptContext {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  log(tag: string, message: string, detail?: unknown): void;
  socketOpened(): void;
}

/** Opens sockets for one session, remembering how each socket closed. */
export class SocketOpener {
  private readonly closeTexts = new WeakMap<SpeechSocket, string>();
  private readonly diagnosed = new WeakSet<SpeechSocket>();

  constructor(private readonly context: AttemptContext) {}

  /** One attempt on `client`; `muted` arms the client muted before its socket exists. */
  async open(client: SpeechClient, muted: boolean, stillCurrent: () => boolean): Promise<void> {
    await this.probeMicrophone();
    // Reset the client so the attempt starts from nothing.
    client.isConnecting = false;
    writeStorage(CONNECTION_STATUS_KEY, 'Off');
    releaseSession(client);
    // A prewarm mutes before the socket exists, so its stream never carries live audio.
    client.muted = muted;

    const url = client.prepareSpeechURL();
    if (isInvalidUrl(url)) throw new Error(`Invalid speech URL: ${withoutQuery(url)}`);
    client.toggleListening();
    if (client.socket) this.attachDiagnostics(client.socket);

    const deadline = Date.now() + SOCKET_WAIT_MS;
    let delay = SOCKET_POLL_START_MS;
    while (Date.now() < deadline) {
      await sleep(delay);
      delay = Math.min(delay + SOCKET_POLL_STEP_MS, SOCKET_POLL_MAX_MS);
      // A cleanup meanwhile dropped this client: nothing is left to wait for.
      if (!stillCurrent()) throw new Error('Speech client dropped while connecting');
      const socket = client.socket;
      if (!socket) continue;
      this.attachDiagnostics(socket);
      if (socket.readyState === SOCKET_OPEN) {
        this.context.socketOpened();
        return;
      }
      if (socket.readyState >= SOCKET_CLOSING) {
        throw new Error(`WebSocket connection rejected by server${this.closeSuffix(socket)}`);
      }
    }
    const socket = client.socket;
    if (!socket) throw new Error('WebSocket was not created by SDK');
    throw new Error(`WebSocket did not reach OPEN state (readyState: ${socket.readyState})${this.closeSuffix(socket)}`);
  }

  /** " (code=… reason=… wasClean=…)" when a close of the socket was seen, else nothing. */
  private closeSuffix(socket: SpeechSocket): string {
    const seen = this.closeTexts.get(socket);
    return seen ? ` (${seen})` : '';
  }

  private async probeMicrophone(): Promise<void> {
    let stream: MediaStream;
    try {
      stream = await this.context.getUserMedia({ audio: true });
    } catch (error) {
      const name = error && typeof error === 'object' && 'name' in error ? String(error.name) : '';
      const cause = { cause: error };
      if (name === 'NotAllowedError') throw new Error('Microphone permission denied. Please allow microphone access.', cause);
      if (name === 'NotFoundError') throw new Error('No microphone found. Please connect a microphone.', cause);
      throw new Error(`Microphone access failed: ${messageOf(error)}`, cause);
    }
    for (const track of stream.getTracks()) attempt(() => track.stop());
  }

  private attachDiagnostics(socket: SpeechSocket): void {
    if (this.diagnosed.has(socket)) return;
    this.diagnosed.add(socket);
    let where = '(unknown)';
    try {
      where = socket.url ? withoutQuery(socket.url) : '(unknown)';
    } catch {
      // The address stays unknown.
    }
    this.context.log('connect', `WS connecting → ${where}`);
    socket.addEventListener('close', (event) => {
      const close = event as CloseEvent;
      const text = `code=${close.code} reason="${close.reason ?? ''}" wasClean=${close.wasClean === true}`;
      this.closeTexts.set(socket, text);
      this.context.log('connect', `WS CLOSED: ${text} → ${where}`);
    });
    socket.addEventListener('error', () => this.context.log('connect', `WS error event → ${where}`));
  }
}
