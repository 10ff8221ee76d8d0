// @vitest-environment jsdom
/**
 * The vendor speech session against the local speech service: the real client, socket and
 * message handling, with a synthetic microphone that produces a tone (speech energy) while its
 * track is enabled and silence while it is muted. The service replays a script paced by the audio
 * it receives, so the words that come back are the script's.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { services } from './support';
import { floatToPcm16le } from '../../dictation/vendor/pcm';
import type { PcmCaptureHandle, SpeechSocket } from '../../dictation/vendor/VendorSpeechClient';
import { CONNECTION_STATUS_KEY, VendorSpeechClient } from '../../dictation/vendor/VendorSpeechClient';
import { VendorSpeechService } from '../../dictation/vendor/VendorSpeechService';
import { buildSpeechEngineConfig } from '../../dictation/vendor/speechSettings';
import type { SpeechEngineConfig, TranscriptUpdate } from '../../dictation/vendor/types';

// Audio is produced five times faster than real time: 500 ms of audio per 100 ms frame. The
// service counts audio time, not wall time.
const AUDIO_MS_PER_TICK = 500;
const SAMPLE_RATE = 16000;

class ToneTrack extends EventTarget {
  readonly kind = 'audio';
  enabled = true;
  readyState = 'live';
  stop() {
    this.readyState = 'ended';
  }
}

function toneStream() {
  const track = new ToneTrack();
  return { track, stream: { getTracks: () => [track], getAudioTracks: () => [track] } as unknown as MediaStream };
}

/** A capture graph that turns the track's state into PCM: a tone when enabled, zeros when muted. */
async function toneCapture(stream: MediaStream, onPcm: (chunk: ArrayBuffer) => void): Promise<PcmCaptureHandle> {
  const track = stream.getAudioTracks()[0];
  let phase = 0;
  const timer = setInterval(() => {
    const samples = new Float32Array((SAMPLE_RATE * AUDIO_MS_PER_TICK) / 1000);
    if (track.enabled) {
      for (let i = 0; i < samples.length; i++) samples[i] = 0.3 * Math.sin((2 * Math.PI * 440 * phase++) / SAMPLE_RATE);
    }
    onPcm(floatToPcm16le(samples));
  }, 100);
  return { stop: () => clearInterval(timer) };
}

interface Session {
  service: VendorSpeechService;
  clients: VendorSpeechClient[];
  finals: string[];
  partials: string[];
  states: boolean[];
  errors: string[];
}

function session(config: (userId: string) => SpeechEngineConfig = (id) => buildSpeechEngineConfig(id)): Session {
  const clients: VendorSpeechClient[] = [];
  const finals: string[] = [];
  const partials: string[] = [];
  const states: boolean[] = [];
  const errors: string[] = [];
  const getUserMedia = async () => toneStream().stream;
  const service = new VendorSpeechService({
    createClient: (cfg, callbacks) => {
      const client = new VendorSpeechClient(cfg, callbacks, {
        speechUrl: services.speechUrl,
        getUserMedia,
        startCapture: toneCapture,
        storageEvents: window,
      });
      clients.push(client);
      return client;
    },
    buildConfig: config,
    getUserMedia,
    metrics: { socketOpen: () => undefined, tornDown: () => undefined },
    log: () => undefined,
  });
  service.onTranscript((u: TranscriptUpdate) => (u.isFinal ? finals : partials).push(u.transcript));
  service.onStateChange((s) => states.push(s.isRecording));
  service.onError((e) => errors.push(`${e.code}: ${e.message}`));
  return { service, clients, finals, partials, states, errors };
}

/** Replaces the service's script and pacing for this socket. */
function configure(socket: SpeechSocket | null, script: string, idleMs = 30_000) {
  (socket as unknown as WebSocket).send(JSON.stringify({ Control: 'configure', Script: script, WordMs: 300, FinalSilenceMs: 700, IdleMs: idleMs }));
}

const socketOf = (s: Session) => s.clients.at(-1)!.socket;

let current: Session | null = null;

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterEach(async () => {
  await current?.service.stopRecording().catch(() => undefined);
  current?.service.cleanup();
  current = null;
});

describe('vendor speech session against the local speech service', () => {
  it('streams PCM from a cold start and turns partial and final results into the transcript', async () => {
    const s = (current = session());
    await s.service.initialize('contract-user');
    await s.service.startRecording();
    expect(s.states).toEqual([true]);
    await vi.waitFor(() => expect(localStorage.getItem(CONNECTION_STATUS_KEY)).toBe('On'));
    configure(socketOf(s), 'the liver is normal. spleen unremarkable');
    await vi.waitFor(() => expect(s.finals.length).toBeGreaterThanOrEqual(1), { timeout: 10_000 });
    expect(s.partials.some((p) => p.startsWith('the liver'))).toBe(true);
    expect(s.service.getFullTranscript()).toMatch(/^The liver is normal\. /);
    await vi.waitFor(() => expect(s.service.getFullTranscript()).toContain('Spleen unremarkable'), { timeout: 10_000 });
    const transcript = await s.service.stopRecording();
    expect(transcript).toMatch(/^The liver is normal\. Spleen unremarkable /);
    expect(localStorage.getItem(CONNECTION_STATUS_KEY)).toBe('Off');
    expect(s.errors).toEqual([]);
  });

  it('keeps the socket through a warm pause and sends audio on it again after the resume', async () => {
    const s = (current = session());
    await s.service.initialize('contract-user');
    await s.service.startRecording();
    const socket = socketOf(s);
    configure(socket, 'one. two. three. four. five. six. seven. eight. nine. ten.');
    await vi.waitFor(() => expect(s.finals.length).toBeGreaterThanOrEqual(1), { timeout: 10_000 });
    expect(s.service.pauseRecording()).toBe(true);
    // Paused: silence keeps flowing and the session stays open; words said before the pause
    // may still arrive, then nothing more is released.
    await new Promise((r) => setTimeout(r, 600));
    const pausedText = s.service.getFullTranscript();
    await new Promise((r) => setTimeout(r, 600));
    expect(socket?.readyState).toBe(1);
    expect(s.service.getFullTranscript()).toBe(pausedText);
    expect(pausedText).toMatch(/^One\. /);
    expect(s.service.resumeRecording()).toBe(true);
    await vi.waitFor(() => expect(s.service.getFullTranscript().length).toBeGreaterThan(pausedText.length), {
      timeout: 10_000,
    });
    expect(socketOf(s)).toBe(socket);
    expect(s.clients).toHaveLength(1);
  });

  it('ends a silent session on the service idle notice; the next start opens a new socket', async () => {
    const s = (current = session());
    await s.service.initialize('contract-user');
    await s.service.startRecording();
    const first = socketOf(s);
    configure(first, 'never said', 1000);
    // Mute the tone without telling the session: the service hears only silence.
    for (const track of s.clients[0].captureStream?.getAudioTracks() ?? []) track.enabled = false;
    await vi.waitFor(() => expect(s.states.at(-1)).toBe(false), { timeout: 10_000 });
    await vi.waitFor(() => expect(first?.readyState).toBe(3), { timeout: 5_000 });
    expect(s.service.canResume()).toBe(false);
    expect(s.errors).toEqual([]);
    await s.service.startRecording();
    expect(socketOf(s)).not.toBe(first);
    expect(socketOf(s)?.readyState).toBe(1);
  });

  it('never keeps a session the service refuses for wrong credentials', async () => {
    const s = (current = session((id) => ({ ...buildSpeechEngineConfig(id), accessKey: '00000000000000000000000000000000' })));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await s.service.initialize('contract-user');
    // The service accepts the socket, sends INVALID_AUTH_CREDENTIALS and closes it with 1008
    // at once. Usually the close is seen before the socket is found open, and the start fails
    // after its retry; on a slow machine the open may be seen first, and the close then arrives
    // as a lost connection while recording. Either way an error reaches the engine.
    const outcome = await s.service.startRecording().then(
      () => 'started',
      (error: Error) => error.message,
    );
    if (outcome === 'started') {
      await vi.waitFor(() => expect(s.errors).toEqual(['CONNECTION_LOST: Augnito connection lost']));
    } else {
      expect(outcome).toMatch(/^WebSocket connection rejected by server \(code=1008 reason="[^"]*" wasClean=true\)$/);
      expect(s.clients).toHaveLength(2);
      expect(s.errors).toEqual([`RECORDING_START_FAILED: ${outcome}`]);
    }
    expect(s.errors.join()).not.toContain('00000000000000000000000000000000');
  });
});
