// A speech-session client for tests and the benchmark: the WebSocket URL a client builds, a
// session that queues the service's messages, and real audio made with espeak-ng and sox.
// Node 20 needs --experimental-websocket for its WebSocket client.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const SPEECH = process.env.QF_TEST_SPEECH ?? 'ws://127.0.0.1:8020';

// The local service's demo credentials (see devstack/README.md).
export const DEMO = {
  accountcode: '6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8a14',
  accesskey: 'c47e09b2d85a4f13a6e8b0d9f2c71e35',
  lmid: '210117342',
};

export const CONTENT_TYPE =
  'audio/x-raw,+layout=(string)interleaved,+rate=(int)16000,+format=(string)S16LE,+channels=(int)1';

export const FRAME_BYTES = 3200; // 100 ms of 16 kHz mono 16-bit audio

// The query as a client sends it, keys in their order; `pairs` replaces the whole list.
export function speechUrl(overrides = {}, pairs = null) {
  const values = { ...DEMO, ...overrides };
  const list = pairs ?? [
    ['content-type', CONTENT_TYPE],
    ['accountcode', values.accountcode],
    ['accesskey', values.accesskey],
    ['lmid', values.lmid],
    ['usertag', 'test-user'],
    ['logintoken', ''],
    ['noisect', '1'],
    ['otherinfo', ''],
    ['sourceapp', 'quorix-flow-tests'],
  ];
  // The content type keeps its '+' signs as written: they stand for spaces.
  const query = list
    .map(([k, v]) => `${k}=${k === 'content-type' ? v : encodeURIComponent(v)}`)
    .join('&');
  return `${SPEECH}/v2/speechapi?${query}`;
}

// An open session: every message is queued; next() waits for the first unread one that
// matches, and fails if the socket closes first.
export class Session {
  constructor(url) {
    this.messages = [];
    this.read = 0;
    this.waiters = [];
    this.closed = null;
    this.ws = new WebSocket(url);
    this.ws.binaryType = 'arraybuffer';
    this.ws.addEventListener('message', (event) => {
      this.messages.push({ at: performance.now(), body: JSON.parse(event.data) });
      this.wake();
    });
    this.closedPromise = new Promise((resolve) => {
      this.ws.addEventListener('close', (event) => {
        this.closed = { code: event.code, reason: event.reason };
        this.wake();
        resolve(this.closed);
      });
    });
    this.opened = new Promise((resolve, reject) => {
      this.ws.addEventListener('open', resolve, { once: true });
      this.ws.addEventListener('error', () => reject(new Error('WebSocket error')), { once: true });
    });
  }

  wake() {
    for (const waiter of this.waiters.splice(0)) waiter();
  }

  // Resolves with the first unread message matching `match`; the unread ones before it count
  // as read. Rejects when the socket closes before it comes.
  async next(match = () => true) {
    for (;;) {
      while (this.read < this.messages.length) {
        const message = this.messages[this.read++];
        if (match(message.body)) return message.body;
      }
      if (this.closed) {
        throw new Error(`socket closed (${this.closed.code} ${this.closed.reason}) before the message`);
      }
      await new Promise((resolve) => this.waiters.push(resolve));
    }
  }

  // All messages up to and including the first that matches.
  async until(match) {
    const start = this.read;
    await this.next(match);
    return this.messages.slice(start, this.read).map((m) => m.body);
  }

  send(data) {
    this.ws.send(data);
  }

  close() {
    if (!this.closed) this.ws.close();
    return this.closedPromise;
  }
}

export async function openSession(url = speechUrl()) {
  const session = new Session(url);
  await session.opened;
  return session;
}

export const isEvent = (type) => (m) => m.Type === 'meta' && m.Event?.Type === type;
export const isPartial = (m) => m.Type === 'None' && m.Result && !m.Result.Final;
export const isFinal = (m) => m.Type === 'None' && m.Result?.Final && !m.Result.IsCommand;

// Speech for `text` as 16 kHz mono S16LE samples.
export function speak(text) {
  const dir = mkdtempSync(join(tmpdir(), 'qf-speech-'));
  try {
    const wav = join(dir, 'speech.wav');
    const raw = join(dir, 'speech.raw');
    execFileSync('espeak-ng', ['-v', 'en-us', '-s', '175', '-w', wav, text]);
    execFileSync('sox', [wav, '-r', '16000', '-c', '1', '-b', '16', '-e', 'signed-integer', '-t', 'raw', raw]);
    return readFileSync(raw);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const silence = (ms) => Buffer.alloc((ms / 100) * FRAME_BYTES);

// Cuts audio into 100 ms frames (the last one may be shorter, never empty).
export function frames(audio) {
  const out = [];
  for (let i = 0; i < audio.length; i += FRAME_BYTES) out.push(audio.subarray(i, i + FRAME_BYTES));
  return out;
}

// The level of a frame in dB relative to full scale, as the service measures it.
export function levelDbfs(frame) {
  const samples = frame.length >> 1;
  let sum = 0;
  for (let i = 0; i < samples; i++) {
    const v = frame.readInt16LE(2 * i);
    sum += v * v;
  }
  const rms = Math.sqrt(sum / Math.max(samples, 1));
  return rms > 0 ? 20 * Math.log10(rms / 32768) : -Infinity;
}
