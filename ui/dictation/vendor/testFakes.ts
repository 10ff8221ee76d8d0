/**
 * Stand-ins for the browser parts of a speech session in unit tests: a socket the test opens,
 * closes and feeds, a microphone with tracks that can be muted or go away, and a capture graph
 * whose PCM the test pushes.
 */
import type { PcmCaptureHandle, SpeechSocket, VendorClientDeps } from './VendorSpeechClient';

export class FakeSocket extends EventTarget implements SpeechSocket {
  readyState = 0;
  binaryType: BinaryType = 'blob';
  readonly sent: ArrayBuffer[] = [];
  closeCalls = 0;

  constructor(readonly url: string) {
    super();
  }

  send(data: ArrayBuffer): void {
    if (this.readyState !== 1) throw new Error('send on a socket that is not open');
    this.sent.push(data);
  }

  close(code = 1000, reason = ''): void {
    this.closeCalls++;
    if (this.readyState >= 2) return;
    this.finish(code, reason, true);
  }

  /** The server accepts the connection. */
  open(): void {
    this.readyState = 1;
    this.dispatchEvent(new Event('open'));
  }

  /** The server (or the network) ends the connection. */
  drop(code: number, reason: string, wasClean: boolean): void {
    this.finish(code, reason, wasClean);
  }

  /** A text frame from the server: an object is sent as JSON, a string as it is. */
  receive(message: unknown): void {
    const data = typeof message === 'string' ? message : JSON.stringify(message);
    this.dispatchEvent(new MessageEvent('message', { data }));
  }

  private finish(code: number, reason: string, wasClean: boolean): void {
    this.readyState = 3;
    this.dispatchEvent(Object.assign(new Event('close'), { code, reason, wasClean }));
  }
}

export class FakeTrack extends EventTarget {
  readonly kind = 'audio';
  enabled = true;
  readyState: 'live' | 'ended' = 'live';

  stop(): void {
    this.readyState = 'ended';
  }

  /** The device is unplugged: the track ends on its own. */
  unplug(): void {
    this.readyState = 'ended';
    this.dispatchEvent(new Event('ended'));
  }
}

export class FakeStream {
  readonly tracks = [new FakeTrack()];

  getTracks(): FakeTrack[] {
    return this.tracks;
  }

  getAudioTracks(): FakeTrack[] {
    return this.tracks;
  }
}

/** A microphone: each grant gives a new stream; `refuse` makes requests fail with a named error. */
export class FakeMicrophone {
  readonly streams: FakeStream[] = [];
  refusal: { name: string; message: string } | null = null;

  readonly getUserMedia = async (): Promise<MediaStream> => {
    if (this.refusal) throw Object.assign(new Error(this.refusal.message), { name: this.refusal.name });
    const stream = new FakeStream();
    this.streams.push(stream);
    return stream as unknown as MediaStream;
  };

  refuse(name: string, message = 'refused'): void {
    this.refusal = { name, message };
  }

  /** Streams not yet stopped. */
  get liveStreams(): FakeStream[] {
    return this.streams.filter((s) => s.tracks.some((t) => t.readyState === 'live'));
  }
}

/** The capture graphs started, with the sink each feeds. */
export class FakeCapture {
  readonly graphs: Array<{
    stream: MediaStream;
    push: (chunk: ArrayBuffer) => void;
    stopped: boolean;
    /** Whether the tracks were enabled when the graph started to send. */
    liveAtStart: boolean[];
  }> = [];

  readonly start = async (stream: MediaStream, onPcm: (chunk: ArrayBuffer) => void): Promise<PcmCaptureHandle> => {
    const graph = { stream, push: onPcm, stopped: false, liveAtStart: stream.getAudioTracks().map((t) => t.enabled) };
    this.graphs.push(graph);
    return {
      stop() {
        graph.stopped = true;
      },
    };
  };
}

/** Everything a client needs, faked, with the sockets it opened. */
export function fakeClientDeps(): {
  deps: VendorClientDeps;
  sockets: FakeSocket[];
  microphone: FakeMicrophone;
  capture: FakeCapture;
} {
  const sockets: FakeSocket[] = [];
  const microphone = new FakeMicrophone();
  const capture = new FakeCapture();
  return {
    sockets,
    microphone,
    capture,
    deps: {
      speechUrl: 'ws://speech.test/v2/speechapi',
      openSocket: (url) => {
        const socket = new FakeSocket(url);
        sockets.push(socket);
        return socket;
      },
      getUserMedia: microphone.getUserMedia,
      startCapture: capture.start,
      storageEvents: window,
    },
  };
}
