import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeClientDeps, FakeSocket } from './testFakes';
import type { RecordingState, SpeechEngineConfig, SpeechServiceError, TranscriptUpdate } from './types';
import { CONNECTION_STATUS_KEY, VendorSpeechClient } from './VendorSpeechClient';
import { VendorSpeechService, type SpeechClient } from './VendorSpeechService';

const config: SpeechEngineConfig = {
  server: 'IN',
  accountCode: '6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8a14',
  accessKey: 'c47e09b2d85a4f13a6e8b0d9f2c71e35',
  userTag: 'u1',
  sourceApp: 'QuorixFlow',
  lmId: '210117342',
};

interface SetupOptions {
  /** Milliseconds after which each new socket opens; null leaves them connecting. */
  openAfter?: number | null;
  /** Changes each client right after it is built. */
  adjust?: (client: VendorSpeechClient, index: number) => void;
}

function setup({ openAfter = 20, adjust }: SetupOptions = {}) {
  const fakes = fakeClientDeps();
  const clients: VendorSpeechClient[] = [];
  const lines: string[] = [];
  const metrics = { socketOpen: vi.fn(), tornDown: vi.fn() };
  const openSocket = fakes.deps.openSocket;
  fakes.deps.openSocket = (url) => {
    const socket = openSocket(url) as FakeSocket;
    if (openAfter !== null) setTimeout(() => socket.readyState === 0 && socket.open(), openAfter);
    return socket;
  };
  const service = new VendorSpeechService({
    createClient: (cfg, callbacks) => {
      const client = new VendorSpeechClient(cfg, callbacks, fakes.deps);
      adjust?.(client, clients.length);
      clients.push(client);
      return client as SpeechClient;
    },
    buildConfig: (userId) => ({ ...config, userTag: userId }),
    getUserMedia: fakes.microphone.getUserMedia,
    metrics,
    log: (tag, message, detail) => lines.push(`${tag}|${message}${detail === undefined ? '' : `|${String(detail)}`}`),
  });
  const states: boolean[] = [];
  const transcripts: TranscriptUpdate[] = [];
  const errors: SpeechServiceError[] = [];
  service.onStateChange((s: RecordingState) => states.push(s.isRecording));
  service.onTranscript((u) => transcripts.push(u));
  service.onError((e) => errors.push(e));
  const socket = () => fakes.sockets.at(-1) as FakeSocket;
  const track = () => fakes.microphone.streams.at(-1)!.tracks[0];
  return { ...fakes, service, clients, lines, metrics, states, transcripts, errors, socket, track };
}

type Env = ReturnType<typeof setup>;

async function initialised(options?: SetupOptions): Promise<Env> {
  const env = setup(options);
  await env.service.initialize('u1');
  return env;
}

/** Runs an operation to its end under fake timers. */
async function settle<T>(promise: Promise<T>, ms = 11_000): Promise<T> {
  let outcome: { ok: true; value: T } | { ok: false; error: unknown } | undefined;
  promise.then(
    (value) => (outcome = { ok: true, value }),
    (error) => (outcome = { ok: false, error }),
  );
  await vi.advanceTimersByTimeAsync(ms);
  if (!outcome) throw new Error('operation did not finish');
  if (!outcome.ok) throw outcome.error;
  return outcome.value;
}

async function recording(options?: SetupOptions): Promise<Env> {
  const env = await initialised(options);
  await settle(env.service.startRecording(), 1000);
  return env;
}

function final(socket: FakeSocket, text: string) {
  socket.receive({ Status: 0, Type: 'None', Result: { Final: true, Transcript: text, IsCommand: false } });
}

function partial(socket: FakeSocket, text: string) {
  socket.receive({ Status: 0, Type: 'None', Result: { Final: false, Transcript: text, IsCommand: false } });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('initialize', () => {
  it('builds one client for concurrent callers and does nothing once initialised', async () => {
    const env = setup();
    localStorage.setItem(CONNECTION_STATUS_KEY, 'On');
    await Promise.all([env.service.initialize('u1'), env.service.initialize('u1')]);
    await env.service.initialize('u1');
    expect(env.clients).toHaveLength(1);
    expect(env.clients[0].config.userTag).toBe('u1');
    expect(env.service.isReady()).toBe(true);
    expect(localStorage.getItem(CONNECTION_STATUS_KEY)).toBe('Off');
  });

  it.each([
    [
      'no connection part after 20 checks',
      (c: VendorSpeechClient) => (c.webClient = null),
      'SDK initialization failed - _webClient not created',
    ],
    [
      'a client that cannot build its URL',
      (c: VendorSpeechClient) => (c.canPrepareSpeechURL = () => false),
      'SDK initialization failed - config not ready',
    ],
    [
      'a URL with an unset setting',
      (c: VendorSpeechClient) => (c.prepareSpeechURL = () => `ws://h/v2/speechapi?accesskey=${config.accessKey}&lmid=undefined`),
      'prepareSpeechURL() returned invalid URL: ws://h/v2/speechapi',
    ],
    ['an empty URL', (c: VendorSpeechClient) => (c.prepareSpeechURL = () => ''), 'prepareSpeechURL() returned invalid URL: '],
  ])('fails on %s, reports INIT_FAILED and can try again', async (_case, breakClient, message) => {
    const env = setup({ adjust: (client, index) => index === 0 && breakClient(client) });
    await expect(settle(env.service.initialize('u1'), 2500)).rejects.toThrow(message);
    expect(env.errors).toEqual([{ code: 'INIT_FAILED', message: 'Failed to initialize Augnito SDK', details: expect.any(Error) }]);
    expect(String((env.errors[0].details as Error).message)).not.toContain(config.accessKey);
    expect(env.service.isReady()).toBe(false);
    await env.service.initialize('u1');
    expect(env.service.isReady()).toBe(true);
  });

  it('waits 100 ms between the 20 checks for the connection part', async () => {
    const env = setup({ adjust: (client, index) => index === 0 && (client.webClient = null) });
    let done = false;
    env.service.initialize('u1').catch(() => (done = true));
    await vi.advanceTimersByTimeAsync(1899);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
  });

  it('rejects a start before initialisation without reporting an error', async () => {
    const env = setup();
    await expect(env.service.startRecording()).rejects.toThrow('Augnito service not initialized. Call initialize() first.');
    expect(env.errors).toEqual([]);
  });
});

describe('cold start', () => {
  it('probes the microphone, opens the socket and reports recording', async () => {
    const env = await initialised();
    localStorage.setItem(CONNECTION_STATUS_KEY, 'On'); // left behind by another window
    await settle(env.service.startRecording(), 1000);
    expect(env.states).toEqual([true]);
    expect(env.sockets).toHaveLength(1);
    expect(env.metrics.socketOpen).toHaveBeenCalledTimes(1);
    // The probe's stream is released; the client's capture stream is the live one.
    expect(env.microphone.streams).toHaveLength(2);
    expect(env.microphone.liveStreams).toEqual([env.microphone.streams[1]]);
    expect(env.lines).toContain('start|✅ COLD START complete — socket OPEN, capturing');
    expect(env.lines).toContain('connect|WS connecting → ws://speech.test/v2/speechapi');
    expect(env.lines.join('\n')).not.toContain(config.accessKey);
  });

  it('looks at the socket after 50, 100, 150 … ms', async () => {
    const env = await initialised({ openAfter: 60 });
    let started = false;
    void env.service.startRecording().then(() => (started = true));
    // Checks at 50 and 150 ms: the socket opened at 60 ms is seen at the second.
    await vi.advanceTimersByTimeAsync(149);
    expect(started).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(started).toBe(true);
  });

  it('returns at once while starting or recording, opening no second socket', async () => {
    const env = await initialised();
    const first = env.service.startRecording();
    await env.service.startRecording();
    await settle(first, 1000);
    await env.service.startRecording();
    expect(env.sockets).toHaveLength(1);
    expect(env.states).toEqual([true]);
  });

  it('retries once on a fresh client after the server rejects the socket', async () => {
    const env = await initialised({ openAfter: null });
    const start = env.service.startRecording();
    await vi.advanceTimersByTimeAsync(10);
    env.sockets[0].drop(1008, 'INVALID_AUTH_CREDENTIALS', true);
    await vi.advanceTimersByTimeAsync(100);
    expect(env.clients).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(10);
    env.socket().open();
    await settle(start, 1000);
    expect(env.lines).toContain(
      'start|⚠️ attempt 1 failed → building fresh SDK instance|WebSocket connection rejected by server (code=1008 reason="INVALID_AUTH_CREDENTIALS" wasClean=true)',
    );
    expect(env.lines).toContain('connect|WS CLOSED: code=1008 reason="INVALID_AUTH_CREDENTIALS" wasClean=true → ws://speech.test/v2/speechapi');
    expect(env.states).toEqual([true]);
    expect(env.errors).toEqual([]);
  });

  it.each([
    ['NotAllowedError', 'Microphone permission denied. Please allow microphone access.'],
    ['NotFoundError', 'No microphone found. Please connect a microphone.'],
    ['AbortError', 'Microphone access failed: device busy'],
  ])('fails after two attempts when the microphone refuses with %s', async (name, message) => {
    const env = await initialised();
    env.microphone.refuse(name, 'device busy');
    await expect(settle(env.service.startRecording())).rejects.toThrow(message);
    expect(env.clients).toHaveLength(2);
    expect(env.sockets).toHaveLength(0);
    expect(env.errors.map((e) => [e.code, e.message])).toEqual([['RECORDING_START_FAILED', message]]);
    expect(env.states).toEqual([]);
  });

  it('gives up after 10 s without a socket, leaving nothing open', async () => {
    const env = await initialised({ adjust: (client) => (client.toggleListening = () => undefined) });
    const start = env.service.startRecording();
    start.catch(() => undefined);
    // The last look lands at 10 050 ms (…, 750, 1050, then every 300 ms), past the deadline.
    await vi.advanceTimersByTimeAsync(10_049);
    expect(env.clients).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(env.clients).toHaveLength(2);
    await expect(settle(start)).rejects.toThrow('WebSocket was not created by SDK');
    expect(env.errors[0].code).toBe('RECORDING_START_FAILED');
  });

  it('closes a socket that never opened when both attempts time out', async () => {
    const env = await initialised({ openAfter: null });
    await expect(settle(env.service.startRecording(), 21_000)).rejects.toThrow(
      /^WebSocket did not reach OPEN state \(readyState: 0\)$/,
    );
    expect(env.sockets).toHaveLength(2);
    expect(env.sockets.every((s) => s.readyState === 3)).toBe(true);
    expect(env.microphone.liveStreams).toHaveLength(0);
    expect(env.service.canResume()).toBe(false);
  });
});

describe('results', () => {
  it('emits partial hypotheses and the normalised running transcript', async () => {
    const env = await recording();
    const socket = env.socket();
    env.transcripts.length = 0;
    partial(socket, 'the liver');
    final(socket, 'the liver is normal.');
    final(socket, 'spleen , unremarkable');
    expect(env.transcripts.filter((t) => t.isFinal)).toEqual([
      { transcript: 'The liver is normal. ', isFinal: true, confidence: 0.95 },
      { transcript: 'The liver is normal. Spleen , unremarkable ', isFinal: true, confidence: 0.95 },
    ]);
    expect(env.transcripts[0]).toEqual({ transcript: 'the liver', isFinal: false, confidence: 0.8 });
    expect(env.service.getFullTranscript()).toBe('The liver is normal. Spleen , unremarkable ');
  });

  it('continues a seeded transcript and ignores an empty final', async () => {
    const env = await recording();
    env.service.setFullTranscript('Impression:');
    env.transcripts.length = 0;
    final(env.socket(), '');
    expect(env.transcripts.filter((t) => t.isFinal)).toEqual([]);
    final(env.socket(), 'no acute finding');
    expect(env.service.getFullTranscript()).toBe('Impression: No acute finding ');
  });

  it('reports a lost connection while recording, keeping the words pending at the loss', async () => {
    const env = await recording();
    partial(env.socket(), 'left kidney');
    env.socket().drop(1006, '', false);
    expect(env.service.getFullTranscript()).toBe('Left kidney ');
    expect(env.errors).toEqual([{ code: 'CONNECTION_LOST', message: 'Augnito connection lost', details: '' }]);
    expect(env.lines).toContain('state|SDK onStateChanged → DISCONNECTED');
  });

  it('treats "RequestOff" from another window as a lost connection', async () => {
    const env = await recording();
    window.dispatchEvent(new StorageEvent('storage', { key: CONNECTION_STATUS_KEY, newValue: 'RequestOff' }));
    expect(env.socket().readyState).toBe(3);
    expect(env.errors.map((e) => e.code)).toEqual(['CONNECTION_LOST']);
  });

  it('reports the microphone going away while recording as a lost connection', async () => {
    const env = await recording();
    env.track().unplug();
    expect(env.errors.map((e) => e.code)).toEqual(['CONNECTION_LOST']);
  });

  it('writes the error to the console before any subscriber hears of it', async () => {
    const env = await recording();
    const order: string[] = [];
    vi.mocked(console.error).mockImplementation((label) => order.push(String(label)));
    env.service.onError(() => order.push('subscriber'));
    env.socket().drop(1006, '', false);
    expect(order).toEqual(['Augnito SDK error:', 'subscriber']);
  });
});

describe('full stop', () => {
  it('closes the socket, releases the microphone and returns the transcript', async () => {
    const env = await recording();
    final(env.socket(), 'liver normal');
    const text = await env.service.stopRecording();
    expect(text).toBe('Liver normal ');
    expect(env.states).toEqual([true, false]);
    expect(env.socket().readyState).toBe(3);
    expect(env.microphone.liveStreams).toHaveLength(0);
    expect(env.metrics.tornDown).toHaveBeenCalledTimes(1);
    expect(env.errors).toEqual([]);
    expect(localStorage.getItem(CONNECTION_STATUS_KEY)).toBe('Off');
  });

  it('answers a stop that arrives during a stop with the transcript at once', async () => {
    const env = await recording();
    env.service.setFullTranscript('Seeded ');
    let nested: Promise<string> | undefined;
    env.service.onStateChange((s) => {
      if (!s.isRecording && !nested) nested = env.service.stopRecording();
    });
    await env.service.stopRecording();
    await expect(nested).resolves.toBe('Seeded ');
    expect(env.metrics.tornDown).toHaveBeenCalledTimes(1);
  });

  it('goes on with the other steps when one part refuses to stop', async () => {
    const env = await recording();
    env.socket().close = () => {
      throw new Error('socket broken');
    };
    await env.service.stopRecording();
    expect(env.microphone.liveStreams).toHaveLength(0);
    expect(env.errors).toEqual([]);
  });
});

describe('warm pause and resume', () => {
  it('mutes on the same socket, keeps frames flowing and resumes without reconnecting', async () => {
    const env = await recording();
    const socket = env.socket();
    expect(env.service.pauseRecording()).toBe(true);
    expect(env.track().enabled).toBe(false);
    expect(env.states).toEqual([true, false]);
    expect(env.service.canResume()).toBe(true);
    env.capture.graphs[0].push(new ArrayBuffer(3200));
    await vi.advanceTimersByTimeAsync(100);
    expect(socket.sent).toHaveLength(1);
    // Words spoken before the pause still arrive and are kept.
    final(socket, 'before the pause');
    expect(env.service.getFullTranscript()).toBe('Before the pause ');
    expect(env.service.resumeRecording()).toBe(true);
    expect(env.track().enabled).toBe(true);
    expect(env.states).toEqual([true, false, true]);
    expect(env.sockets).toHaveLength(1);
  });

  it('refuses to pause while the socket is closing, emitting nothing', async () => {
    const env = await recording();
    Object.defineProperty(env.socket(), 'readyState', { value: 2 });
    expect(env.service.pauseRecording()).toBe(false);
    expect(env.lines).toContain('pause|✗ cannot warm-pause (recording=true stream=true socketOpen=false) → caller will FULL STOP');
    expect(env.states).toEqual([true]);
  });

  it('answers false to a pause whose mute throws', async () => {
    const env = await recording();
    Object.defineProperty(env.track(), 'enabled', {
      set() {
        throw new Error('track gone');
      },
    });
    expect(env.service.pauseRecording()).toBe(false);
    expect(env.lines).toContain('pause|✗ mute threw → caller will FULL STOP|track gone');
  });

  it('tears a paused session down after 120 s', async () => {
    const env = await recording();
    env.service.pauseRecording();
    await vi.advanceTimersByTimeAsync(119_999);
    expect(env.service.canResume()).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(env.service.canResume()).toBe(false);
    expect(env.socket().readyState).toBe(3);
    expect(env.microphone.liveStreams).toHaveLength(0);
    expect(env.service.resumeRecording()).toBe(false);
    expect(env.lines).toContain('resume|✗ not resumable (paused=false stream=false socketOpen=false) → caller will COLD START');
  });

  it('keeps the session when resumed before the idle teardown', async () => {
    const env = await recording();
    env.service.pauseRecording();
    await vi.advanceTimersByTimeAsync(60_000);
    env.service.resumeRecording();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(env.socket().readyState).toBe(1);
    expect(env.states.at(-1)).toBe(true);
  });

  it('a cold start from a paused session is not cut short by the old idle teardown', async () => {
    const env = await recording();
    env.service.pauseRecording();
    await vi.advanceTimersByTimeAsync(119_990);
    // The press finds the session not resumable (say the caller skipped the resume) and cold-starts.
    const start = env.service.startRecording();
    await settle(start, 1000);
    expect(env.sockets).toHaveLength(2);
    expect(env.socket().readyState).toBe(1);
    expect(env.states.at(-1)).toBe(true);
  });

  it('after the server idle notice, the next start is a cold start', async () => {
    const env = await recording();
    env.socket().receive({ Status: 0, Type: 'meta', Event: { Type: 'NO_DICTATION_STOP_MIC', Value: '' } });
    expect(env.states).toEqual([true, false]);
    env.socket().drop(1000, '', true);
    expect(env.errors).toEqual([]);
    expect(env.service.canResume()).toBe(false);
    expect(env.service.resumeRecording()).toBe(false);
    await settle(env.service.startRecording(), 1000);
    expect(env.sockets).toHaveLength(2);
    expect(env.states).toEqual([true, false, true]);
  });

  it('a paused session hearing the server idle notice emits nothing and cannot resume', async () => {
    const env = await recording();
    env.service.pauseRecording();
    env.socket().receive({ Status: 0, Type: 'meta', Event: { Type: 'NO_DICTATION_STOP_MIC', Value: '' } });
    expect(env.states).toEqual([true, false]);
    expect(env.service.canResume()).toBe(false);
  });

  it('reports no error when the socket drops while paused', async () => {
    const env = await recording();
    env.service.pauseRecording();
    env.socket().drop(1006, '', false);
    expect(env.errors).toEqual([]);
  });
});

describe('prewarm', () => {
  it('arms a muted session whose microphone never sends live audio, and a press resumes it', async () => {
    const env = await initialised();
    await expect(settle(env.service.prewarm(), 1000)).resolves.toBe(true);
    expect(env.capture.graphs.map((g) => g.liveAtStart)).toEqual([[false]]);
    expect(env.track().enabled).toBe(false);
    expect(env.states).toEqual([]);
    expect(env.service.canResume()).toBe(true);
    expect(env.metrics.socketOpen).toHaveBeenCalledTimes(1);
    // An armed session answers true again without opening anything.
    await expect(env.service.prewarm()).resolves.toBe(true);
    expect(env.sockets).toHaveLength(1);
    expect(env.service.resumeRecording()).toBe(true);
    expect(env.track().enabled).toBe(true);
    expect(env.states).toEqual([true]);
  });

  it('a cancelled prewarm answers false with the socket closed', async () => {
    const env = await initialised({ openAfter: 200 });
    const armed = env.service.prewarm();
    await vi.advanceTimersByTimeAsync(50);
    env.service.cancelPrewarm();
    await expect(settle(armed, 1000)).resolves.toBe(false);
    expect(env.socket().readyState).toBe(3);
    expect(env.microphone.liveStreams).toHaveLength(0);
    expect(env.service.canResume()).toBe(false);
    expect(env.lines).toContain('prewarm|✋ prewarm aborted (generation started) — mic released, not armed');
  });

  it('answers false when both attempts fail and never rejects', async () => {
    const env = await initialised();
    env.microphone.refuse('NotAllowedError');
    await expect(settle(env.service.prewarm())).resolves.toBe(false);
    expect(env.errors).toEqual([]);
    expect(env.lines).toContain(
      'prewarm|prewarm failed (first press will cold-start): Microphone permission denied. Please allow microphone access.',
    );
  });

  it('answers false while recording or before initialisation', async () => {
    await expect(setup().service.prewarm()).resolves.toBe(false);
    const env = await recording();
    await expect(env.service.prewarm()).resolves.toBe(false);
  });

  it('releases an armed session after 120 s', async () => {
    const env = await initialised();
    await settle(env.service.prewarm(), 1000);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(env.socket().readyState).toBe(3);
    expect(env.microphone.liveStreams).toHaveLength(0);
  });

  it('a start that arrives while arming ends with a live microphone on the armed socket', async () => {
    const env = await initialised({ openAfter: 120 });
    const armed = env.service.prewarm();
    await vi.advanceTimersByTimeAsync(30);
    const start = env.service.startRecording();
    await settle(start, 1000);
    await expect(armed).resolves.toBe(true);
    expect(env.sockets).toHaveLength(1);
    expect(env.track().enabled).toBe(true);
    expect(env.states).toEqual([true]);
    expect(env.service.canResume()).toBe(false);
    // Recording now: a pause works, and the idle teardown does not cut the recording.
    await vi.advanceTimersByTimeAsync(130_000);
    expect(env.socket().readyState).toBe(1);
  });

  it('a start during a prewarm that gets cancelled cold-starts instead', async () => {
    const env = await initialised({ openAfter: 120 });
    const armed = env.service.prewarm();
    await vi.advanceTimersByTimeAsync(30);
    const start = env.service.startRecording();
    env.service.cancelPrewarm();
    await settle(start, 1000);
    await expect(armed).resolves.toBe(false);
    expect(env.sockets).toHaveLength(2);
    expect(env.sockets[0].readyState).toBe(3);
    expect(env.track().enabled).toBe(true);
    expect(env.states).toEqual([true]);
  });
});

describe('cleanup', () => {
  it('a prewarm that finishes after a cleanup arms nothing', async () => {
    const env = await initialised({ openAfter: 120 });
    const armed = env.service.prewarm();
    await vi.advanceTimersByTimeAsync(30);
    env.service.cleanup();
    await expect(settle(armed, 1000)).resolves.toBe(false);
    expect(env.service.canResume()).toBe(false);
    expect(env.microphone.liveStreams).toHaveLength(0);
    expect(env.sockets.every((s) => s.readyState === 3)).toBe(true);
  });

  it('stops a recording, drops the client and forgets every subscriber', async () => {
    const env = await recording();
    final(env.socket(), 'kept until cleanup');
    env.service.cleanup();
    expect(env.states).toEqual([true, false]);
    expect(env.service.isReady()).toBe(false);
    expect(env.service.getFullTranscript()).toBe('');
    expect(env.socket().readyState).toBe(3);
    expect(env.microphone.liveStreams).toHaveLength(0);
    // The dropped client no longer follows the other windows.
    window.dispatchEvent(new StorageEvent('storage', { key: CONNECTION_STATUS_KEY, newValue: 'RequestOff' }));
    await env.service.initialize('u2');
    expect(env.clients).toHaveLength(2);
    expect(env.clients[1].config.userTag).toBe('u2');
  });
});
