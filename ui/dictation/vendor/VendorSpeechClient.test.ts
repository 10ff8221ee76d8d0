import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeClientDeps, FakeSocket } from './testFakes';
import type { SpeechEngineConfig, VendorClientCallbacks } from './types';
import { buildSpeechUrl, CONNECTION_STATUS_KEY, VendorSpeechClient, withoutQuery } from './VendorSpeechClient';

const config: SpeechEngineConfig = {
  server: 'IN',
  accountCode: '6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8a14',
  accessKey: 'c47e09b2d85a4f13a6e8b0d9f2c71e35',
  userTag: 'user 7/a',
  sourceApp: 'QuorixFlow',
  lmId: '210117342',
};

function setup() {
  const fakes = fakeClientDeps();
  const events: string[] = [];
  const finals: string[] = [];
  const callbacks: VendorClientCallbacks = {
    onPartialResult: (text) => events.push(`partial:${text}`),
    onFinalResult: (result) => {
      events.push(`final:${result.receivedText}`);
      finals.push(result.receivedText);
      return true;
    },
    onStateChanged: (connected) => events.push(`state:${connected}`),
    onIdleMic: () => events.push('idle'),
  };
  const client = new VendorSpeechClient(config, callbacks, fakes.deps);
  return { ...fakes, client, events, finals };
}

/** Opens a session and lets the capture start. */
async function openSession(env: ReturnType<typeof setup>): Promise<FakeSocket> {
  env.client.toggleListening();
  const socket = env.sockets.at(-1) as FakeSocket;
  socket.open();
  await vi.advanceTimersByTimeAsync(0);
  return socket;
}

const pcm = (...bytes: number[]) => Uint8Array.from(bytes).buffer;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('speech URL', () => {
  it('carries the query keys in the required order with the audio format', () => {
    const url = buildSpeechUrl('ws://speech.test/v2/speechapi', config);
    const [base, query] = url.split('?');
    expect(base).toBe('ws://speech.test/v2/speechapi');
    expect(query.split('&').map((pair) => pair.split('=')[0])).toEqual([
      'content-type',
      'accountcode',
      'accesskey',
      'lmid',
      'usertag',
      'logintoken',
      'noisect',
      'otherinfo',
      'sourceapp',
    ]);
    expect(query).toContain(
      'content-type=audio/x-raw,+layout=(string)interleaved,+rate=(int)16000,+format=(string)S16LE,+channels=(int)1&',
    );
    expect(query).toContain('&usertag=user%207%2Fa&logintoken=&noisect=1&otherinfo=&sourceapp=QuorixFlow');
  });

  it('shows as its address only, without the credentials', () => {
    const url = buildSpeechUrl('ws://speech.test/v2/speechapi', config);
    expect(withoutQuery(url)).toBe('ws://speech.test/v2/speechapi');
    expect(withoutQuery(url)).not.toContain(config.accessKey);
  });

  it('marks a missing setting as "undefined", which the session refuses', () => {
    const broken = { ...config, lmId: undefined as unknown as string };
    expect(buildSpeechUrl('ws://x/v2/speechapi', broken)).toContain('lmid=undefined');
  });
});

describe('VendorSpeechClient session', () => {
  it('clears pending words while connecting and on open, then reports the connection', async () => {
    const env = setup();
    env.client.toggleListening();
    expect(env.client.isConnecting).toBe(true);
    expect(env.sockets).toHaveLength(1);
    expect(env.sockets[0].binaryType).toBe('arraybuffer');
    expect(env.microphone.streams).toHaveLength(0);
    env.sockets[0].open();
    await vi.advanceTimersByTimeAsync(0);
    expect(env.client.isConnecting).toBe(false);
    expect(env.events).toEqual(['partial:', 'partial:', 'state:true']);
    // Capture starts only now that the socket is open.
    expect(env.microphone.streams).toHaveLength(1);
    expect(env.client.captureStream).toBe(env.microphone.streams[0]);
  });

  it('sends one binary frame per 100 ms with what was captured, and no empty frames', async () => {
    const env = setup();
    const socket = await openSession(env);
    const graph = env.capture.graphs[0];
    graph.push(pcm(1, 0));
    graph.push(pcm(2, 0));
    await vi.advanceTimersByTimeAsync(100);
    expect(socket.sent.map((f) => Array.from(new Uint8Array(f)))).toEqual([[1, 0, 2, 0]]);
    await vi.advanceTimersByTimeAsync(300);
    expect(socket.sent).toHaveLength(1);
    graph.push(pcm(3, 0));
    await vi.advanceTimersByTimeAsync(100);
    expect(socket.sent).toHaveLength(2);
  });

  it('mutes by disabling the tracks while frames keep flowing, also for a stream created later', async () => {
    const env = setup();
    env.client.setMuted(true);
    const socket = await openSession(env);
    const track = env.microphone.streams[0].tracks[0];
    expect(track.enabled).toBe(false);
    // The muted graph still produces (silent) PCM, and it is still sent.
    env.capture.graphs[0].push(pcm(0, 0));
    await vi.advanceTimersByTimeAsync(100);
    expect(socket.sent).toHaveLength(1);
    env.client.setMuted(false);
    expect(track.enabled).toBe(true);
  });

  it('turns results into partial and final callbacks and clears pending words before a final', async () => {
    const env = setup();
    const socket = await openSession(env);
    env.events.length = 0;
    socket.receive({ Status: 0, Type: 'None', Result: { Final: false, Transcript: 'the liver', IsCommand: false } });
    socket.receive({ Status: 0, Type: 'None', Result: { Final: true, Transcript: 'the liver is normal', IsCommand: false } });
    expect(env.events).toEqual(['partial:the liver', 'partial:', 'final:the liver is normal']);
  });

  it.each([
    ['malformed JSON', '{"Status": 0, "Type": "None", "Result": {'],
    ['an unknown Type', { Status: 0, Type: 'Telemetry', Result: { Final: true, Transcript: 'x' } }],
    ['a binary frame', undefined],
    ['no Result', { Status: 0, Type: 'None' }],
    ['an unknown session event', { Status: 0, Type: 'meta', Event: { Type: 'SOMETHING_NEW', Value: '' } }],
  ])('ignores %s and keeps the session going', async (_name, message) => {
    const env = setup();
    const socket = await openSession(env);
    env.events.length = 0;
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    if (message === undefined) socket.dispatchEvent(new MessageEvent('message', { data: new ArrayBuffer(2) }));
    else socket.receive(message);
    socket.receive({ Status: 0, Type: 'None', Result: { Final: true, Transcript: 'still here', IsCommand: false } });
    expect(env.finals).toEqual(['still here']);
    expect(socket.readyState).toBe(1);
  });

  it('acts on session events: created marks the session live, no-dictation reports idle', async () => {
    const env = setup();
    const socket = await openSession(env);
    socket.receive({ Status: 0, Type: 'meta', Event: { Type: 'SESSION_CREATED', Value: 'On' } });
    expect(localStorage.getItem(CONNECTION_STATUS_KEY)).toBe('On');
    socket.receive({ Status: 0, Type: 'meta', Event: { Type: 'NO_DICTATION_STOP_MIC', Value: '' } });
    expect(env.events).toContain('idle');
  });

  it('never turns a voice command into text; "stopmic" ends listening', async () => {
    const env = setup();
    const socket = await openSession(env);
    env.events.length = 0;
    socket.receive({ Status: 0, Type: 'None', Result: { Final: true, Transcript: 'next field', IsCommand: true, Action: 'nextfield' } });
    expect(env.finals).toEqual([]);
    expect(socket.readyState).toBe(1);
    socket.receive({ Status: 0, Type: 'None', Result: { Final: true, Transcript: 'stop mic', IsCommand: true, Action: 'stopmic' } });
    expect(env.finals).toEqual([]);
    expect(socket.readyState).toBe(3);
    expect(env.microphone.liveStreams).toHaveLength(0);
    expect(env.capture.graphs[0].stopped).toBe(true);
    expect(env.events.at(-1)).toBe('state:false');
    expect(localStorage.getItem(CONNECTION_STATUS_KEY)).toBe('Off');
  });

  it('hands over words still pending when the socket closes mid-word', async () => {
    const env = setup();
    const socket = await openSession(env);
    socket.receive({ Status: 0, Type: 'None', Result: { Final: false, Transcript: 'left kidney cyst', IsCommand: false } });
    env.events.length = 0;
    socket.drop(1006, '', false);
    expect(env.events).toEqual(['partial:', 'final:left kidney cyst', 'partial:', 'state:false']);
    expect(env.microphone.liveStreams).toHaveLength(0);
  });

  it('ends the session when the microphone goes away', async () => {
    const env = setup();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const socket = await openSession(env);
    socket.receive({ Status: 0, Type: 'None', Result: { Final: false, Transcript: 'spleen', IsCommand: false } });
    env.microphone.streams[0].tracks[0].unplug();
    expect(env.finals).toEqual(['spleen']);
    expect(socket.readyState).toBe(3);
    expect(env.events.at(-1)).toBe('state:false');
    expect(env.client.captureStream).toBeNull();
    expect(env.capture.graphs[0].stopped).toBe(true);
  });

  it('ends the session when the microphone cannot be opened after the socket opened', async () => {
    const env = setup();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    env.microphone.refuse('NotReadableError');
    const socket = await openSession(env);
    expect(socket.readyState).toBe(3);
    expect(env.events.at(-1)).toBe('state:false');
  });

  it('stops when another window writes "RequestOff", and only then', async () => {
    const env = setup();
    const socket = await openSession(env);
    window.dispatchEvent(new StorageEvent('storage', { key: CONNECTION_STATUS_KEY, newValue: 'On' }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'other', newValue: 'RequestOff' }));
    expect(socket.readyState).toBe(1);
    window.dispatchEvent(new StorageEvent('storage', { key: CONNECTION_STATUS_KEY, newValue: 'RequestOff' }));
    expect(socket.readyState).toBe(3);
    expect(env.events.at(-1)).toBe('state:false');
    expect(localStorage.getItem(CONNECTION_STATUS_KEY)).toBe('Off');
  });

  it('refuses to start while the shared status reads "On"', () => {
    const env = setup();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    localStorage.setItem(CONNECTION_STATUS_KEY, 'On');
    env.client.toggleListening();
    expect(env.sockets).toHaveLength(0);
  });

  it('toggles: a second call ends listening, a third opens a new socket', async () => {
    const env = setup();
    const first = await openSession(env);
    env.client.toggleListening();
    expect(first.readyState).toBe(3);
    env.client.toggleListening();
    expect(env.sockets).toHaveLength(2);
  });

  it('ignores a socket it has been told to forget, and releases a stream granted too late', async () => {
    const env = setup();
    env.client.toggleListening();
    const socket = env.sockets[0];
    socket.open();
    // The session forgets the socket before the microphone answered.
    env.client.socket = null;
    await vi.advanceTimersByTimeAsync(0);
    expect(env.microphone.liveStreams).toHaveLength(0);
    env.events.length = 0;
    socket.receive({ Status: 0, Type: 'None', Result: { Final: true, Transcript: 'late', IsCommand: false } });
    socket.drop(1000, '', true);
    expect(env.events).toEqual([]);
  });
});
