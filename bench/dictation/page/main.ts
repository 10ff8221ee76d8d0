/**
 * The benchmark's page: the vendor speech session (the real client, socket, microphone and audio
 * worklet) with a `DictationMetricsTracker` of its own, driven the way a screen drives it: mark
 * the press, then start (cold) or resume (warm). The binding's share of the marks (first interim,
 * first final) is taken by a transcript subscriber that calls the tracker as the binding does.
 *
 * Every figure counts from the tracker's press mark. The tracker reports whole milliseconds; the
 * page also keeps the clock reading behind each report, so each event has its fine value too.
 *
 * References in the same page and run: a bare WebSocket to the same speech URL that streams a
 * synthetic tone as 100 ms frames from the moment it opens (the floor the service's pacing sets
 * for open, first partial and first final), and a press mark followed by a call that does nothing
 * (the floor for a warm resume).
 */
import {
  buildSpeechEngineConfig,
  buildSpeechUrl,
  DictationMetricsTracker,
  VendorSpeechClient,
  VendorSpeechService,
} from '../../../ui/dictation/vendor/index.ts';
import type { MetricLabel } from '../../../ui/dictation/vendor/dictationLog.ts';
import { settings } from '../../../ui/core/settings.ts';

interface MetricEvent {
  metric: MetricLabel;
  /** What the usage event carries: whole milliseconds. */
  ms: number;
  /** The same interval from the same clock readings, unrounded. */
  fineMs: number;
}

interface SocketRecord {
  socket: WebSocket;
  createdAt: number;
  openedAt: number | null;
}

export interface ColdSample {
  socketOpen: MetricEvent;
  /** Press to the socket's creation (after the microphone probe). */
  socketCreatedMs: number;
  /** Press to the socket's own "open" event (the session notices it on its next poll). */
  openEventMs: number;
  firstInterim: MetricEvent;
  /** Press to the first partial result that carries words. */
  firstWordsMs: number;
  firstFinal: MetricEvent;
  socketsOpened: number;
}

export interface BareSample {
  openMs: number;
  firstWordsMs: number;
  firstFinalMs: number;
}

export interface WarmSample {
  /** Press to `resumeRecording()` answering true. */
  resumeMs: number;
  /** Press to the recording state turning true. */
  liveStateMs: number;
  /** Press to the return of a call that does nothing. */
  noOpMs: number;
  firstWordsMs: number;
  firstInterim: MetricEvent | null;
  socketsOpened: number;
}

export interface BenchOptions {
  presses: number;
  /** How long a warm pause lasts before the next press. */
  pauseMs: number;
  timeoutMs: number;
}

export interface BenchResult {
  crossOriginIsolated: boolean;
  cold: ColdSample[];
  bare: BareSample[];
  warm: WarmSample[];
  errors: string[];
}

// ---- The session and its marks -----------------------------------------------------------------

let lastReading = 0;
const events: MetricEvent[] = [];
const tracker: DictationMetricsTracker = new DictationMetricsTracker({
  now: () => (lastReading = performance.now()),
  record: (metric, ms) => {
    const mark = tracker.marks.get(metric === 'stop→torn-down' ? 'stop' : 'press') ?? lastReading;
    events.push({ metric, ms, fineMs: lastReading - mark });
  },
});

const sockets: SocketRecord[] = [];
const service = new VendorSpeechService({
  createClient: (config, callbacks) =>
    new VendorSpeechClient(config, callbacks, {
      speechUrl: settings().speechUrl,
      openSocket: (url) => {
        const record: SocketRecord = { socket: new WebSocket(url), createdAt: performance.now(), openedAt: null };
        // Added before the client's own listener, so this stamp comes first.
        record.socket.addEventListener('open', () => {
          record.openedAt = performance.now();
        });
        sockets.push(record);
        return record.socket;
      },
    }),
  metrics: tracker,
});

let firstWordsAt: number | null = null;
let finals = 0;
let liveAt: number | null = null;
const errors: string[] = [];

service.onTranscript((update) => {
  if (update.isFinal) {
    tracker.firstFinal();
    finals += 1;
    return;
  }
  tracker.firstInterim();
  if (firstWordsAt === null && update.transcript.trim() !== '') firstWordsAt = performance.now();
});
service.onStateChange((state) => {
  if (state.isRecording && liveAt === null) liveAt = performance.now();
});
service.onError((error) => errors.push(`${error.code}: ${error.message}`));

// ---- Helpers -----------------------------------------------------------------------------------

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function until(check: () => boolean, what: string, timeoutMs: number): Promise<void> {
  const deadline = performance.now() + timeoutMs;
  while (!check()) {
    if (performance.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await sleep(5);
  }
}

function need<T>(value: T | null | undefined, what: string): T {
  if (value === null || value === undefined) throw new Error(`no ${what}`);
  return value;
}

function eventSince(index: number, metric: MetricLabel): MetricEvent | undefined {
  return events.slice(index).find((event) => event.metric === metric);
}

/** What a screen does when the user starts dictating. Returns the press mark. */
function press(): number {
  firstWordsAt = null;
  liveAt = null;
  tracker.pressStart();
  return need(tracker.marks.get('press'), 'press mark');
}

async function closed(socket: WebSocket, timeoutMs: number): Promise<void> {
  await until(() => socket.readyState === WebSocket.CLOSED, 'the socket to close', timeoutMs);
}

// ---- Cold press --------------------------------------------------------------------------------

async function coldPress(options: BenchOptions): Promise<ColdSample> {
  const eventsBefore = events.length;
  const socketsBefore = sockets.length;
  const finalsBefore = finals;
  const at = press();
  await service.startRecording();
  await until(() => finals > finalsBefore && firstWordsAt !== null, 'a final result after a cold press', options.timeoutMs);
  const record = need(sockets.at(-1), 'socket');
  const sample: ColdSample = {
    socketOpen: need(eventSince(eventsBefore, 'press→socket-open'), '"press→socket-open" event'),
    socketCreatedMs: record.createdAt - at,
    openEventMs: need(record.openedAt, 'socket open event') - at,
    firstInterim: need(eventSince(eventsBefore, 'press→first-interim'), '"press→first-interim" event'),
    firstWordsMs: need(firstWordsAt, 'partial with words') - at,
    firstFinal: need(eventSince(eventsBefore, 'press→first-final'), '"press→first-final" event'),
    socketsOpened: sockets.length - socketsBefore,
  };
  tracker.stopStart();
  await service.stopRecording();
  await closed(record.socket, options.timeoutMs);
  return sample;
}

// ---- Reference: a bare socket with a synthetic tone --------------------------------------------

const SAMPLE_RATE = 16_000;
const FRAME_MS = 100;

/** 100 ms of a 440 Hz tone at 0.3 of full scale as 16 kHz mono S16LE, like the fake microphone's. */
function toneFrame(): ArrayBuffer {
  const samples = (SAMPLE_RATE * FRAME_MS) / 1000;
  const frame = new DataView(new ArrayBuffer(samples * 2));
  for (let i = 0; i < samples; i += 1) {
    frame.setInt16(i * 2, Math.round(0.3 * 32767 * Math.sin((2 * Math.PI * 440 * i) / SAMPLE_RATE)), true);
  }
  return frame.buffer;
}

async function bareSession(url: string, options: BenchOptions): Promise<BareSample> {
  const frame = toneFrame();
  const seen: { openedAt: number | null; wordsAt: number | null; finalAt: number | null } = {
    openedAt: null,
    wordsAt: null,
    finalAt: null,
  };
  let timer: ReturnType<typeof setInterval> | undefined;
  const at = performance.now();
  const socket = new WebSocket(url);
  socket.binaryType = 'arraybuffer';
  socket.addEventListener('open', () => {
    seen.openedAt = performance.now();
    socket.send(frame);
    timer = setInterval(() => socket.readyState === WebSocket.OPEN && socket.send(frame), FRAME_MS);
  });
  socket.addEventListener('message', (event) => {
    const now = performance.now();
    if (typeof event.data !== 'string') return;
    const message = JSON.parse(event.data) as { Type?: string; Result?: { Final?: boolean; Transcript?: string } };
    if (message.Type !== 'None' || !message.Result) return;
    if (message.Result.Final === true) seen.finalAt ??= now;
    else if ((message.Result.Transcript ?? '').trim() !== '') seen.wordsAt ??= now;
  });
  try {
    await until(() => seen.finalAt !== null && seen.wordsAt !== null, 'a final result on the bare socket', options.timeoutMs);
  } finally {
    clearInterval(timer);
    socket.close(1000);
  }
  await closed(socket, options.timeoutMs);
  return {
    openMs: need(seen.openedAt, 'bare socket open') - at,
    firstWordsMs: need(seen.wordsAt, 'bare partial with words') - at,
    firstFinalMs: need(seen.finalAt, 'bare final') - at,
  };
}

// ---- Warm resume -------------------------------------------------------------------------------

/** Stands for the resume in the reference: same press mark, same clock, nothing done. */
const calls = { nothing: (): boolean => true };

function noOpPress(): number {
  const at = press();
  if (!calls.nothing()) throw new Error('unreachable');
  return performance.now() - at;
}

/**
 * One warm press. The no-op reference is taken just before the press on even rounds and just
 * after the first words on odd ones, so neither way always comes first after the pause.
 */
async function warmPress(options: BenchOptions, round: number): Promise<WarmSample> {
  if (!service.pauseRecording()) throw new Error('the session could not warm-pause');
  await sleep(options.pauseMs);
  const before = round % 2 === 0 ? noOpPress() : null;

  const eventsBefore = events.length;
  const socketsBefore = sockets.length;
  const at = press();
  const resumed = service.resumeRecording();
  const resumeMs = performance.now() - at;
  if (!resumed) throw new Error('the warm resume answered false');
  await until(() => firstWordsAt !== null, 'words after a warm resume', options.timeoutMs);
  const sample = {
    resumeMs,
    liveStateMs: need(liveAt, 'recording state after the resume') - at,
    firstWordsMs: need(firstWordsAt, 'partial with words') - at,
    firstInterim: eventSince(eventsBefore, 'press→first-interim') ?? null,
    socketsOpened: sockets.length - socketsBefore,
  };
  return { ...sample, noOpMs: before ?? noOpPress() };
}

// ---- The run -----------------------------------------------------------------------------------

const USER_ID = 'bench-user';

async function run(options: BenchOptions): Promise<BenchResult> {
  await service.initialize(USER_ID);
  // The bare socket uses the session's own address and query.
  const url = buildSpeechUrl(settings().speechUrl, buildSpeechEngineConfig(USER_ID));

  // One untimed round of each kind first: module loading and compilation are not a press.
  await bareSession(url, options);
  await coldPress(options);

  // Cold presses and their references alternate, so a drift of the machine touches both.
  const cold: ColdSample[] = [];
  const bare: BareSample[] = [];
  for (let i = 0; i < options.presses; i += 1) {
    bare.push(await bareSession(url, options));
    cold.push(await coldPress(options));
  }

  // Warm: one cold start, then pause and resume on its socket.
  const finalsBefore = finals;
  press();
  await service.startRecording();
  await until(() => finals > finalsBefore, 'a final result before the warm presses', options.timeoutMs);
  await warmPress(options, 0);
  const warm: WarmSample[] = [];
  for (let i = 0; i < options.presses; i += 1) warm.push(await warmPress(options, i));
  tracker.stopStart();
  await service.stopRecording();

  return { crossOriginIsolated: window.crossOriginIsolated, cold, bare, warm, errors };
}

declare global {
  interface Window {
    dictationBench: (options: BenchOptions) => Promise<BenchResult>;
    dictationBenchReady: boolean;
  }
}

window.dictationBench = run;
window.dictationBenchReady = true;
