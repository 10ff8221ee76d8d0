/**
 * `stream_sse_request` for a page outside the desktop shell: the same request and the same line
 * rules as the shell's command, over `fetch` with a streamed body.
 */
import type { Channel } from './channel';
import { HostError } from './types';

const COMMAND = 'stream_sse_request';
const REQUEST_FAILED = 'HTTP request failed: ';
const DATA_PREFIX = 'data: ';

/** Values nested deeper than this are ignored, as in the shell. */
export const MAX_NESTING = 512;

export interface StreamSettings {
  /** The longest wait for the next piece of the body. */
  idleLimitMs: number;
  /** After a final flush that sent messages, the call resolves this much later. */
  flushPauseMs: number;
  fetch: typeof fetch;
}

export const DEFAULT_STREAM_SETTINGS: StreamSettings = {
  idleLimitMs: 180_000,
  flushPauseMs: 50,
  fetch: (...args) => globalThis.fetch(...args),
};

// Unicode White_Space, the set the shell trims (String.prototype.trim differs in U+0085 and U+FEFF).
const EDGE_SPACE =
  /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+|[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+$/g;

function nestingDepth(text: string): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  let escaped = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (escaped) escaped = false;
      else if (c === 0x5c) escaped = true;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x5b || c === 0x7b) {
      depth += 1;
      if (depth > deepest) deepest = depth;
      if (deepest > MAX_NESTING) return deepest;
    } else if (c === 0x5d || c === 0x7d) {
      depth -= 1;
    }
  }
  return deepest;
}

/**
 * The value of one line: the trimmed line must begin with "data: " and the rest must be one JSON
 * value. Returns `undefined` for every other line (JSON itself never parses to `undefined`).
 */
export function parseDataLine(line: string): unknown {
  const trimmed = line.replace(EDGE_SPACE, '');
  if (!trimmed.startsWith(DATA_PREFIX)) return undefined;
  const rest = trimmed.slice(DATA_PREFIX.length);
  if (nestingDepth(rest) > MAX_NESTING) return undefined;
  try {
    return JSON.parse(rest) as unknown;
  } catch {
    return undefined;
  }
}

/**
 * Cuts text into lines at line feeds and keeps only the incomplete last line. Pieces without a
 * line feed are only collected, and joined once when their line completes: searching or slicing a
 * growing concatenated string would copy it on every piece, which makes a long line arriving in
 * many small pieces quadratic.
 */
export class LineSplitter {
  private pieces: string[] = [];

  /** Adds text and returns the lines it completes, without their line feeds. */
  push(text: string): string[] {
    let feed = text.indexOf('\n');
    if (feed === -1) {
      if (text.length > 0) this.pieces.push(text);
      return [];
    }
    this.pieces.push(text.slice(0, feed));
    const lines = [this.pieces.join('')];
    let start = feed + 1;
    feed = text.indexOf('\n', start);
    while (feed !== -1) {
      lines.push(text.slice(start, feed));
      start = feed + 1;
      feed = text.indexOf('\n', start);
    }
    this.pieces = start < text.length ? [text.slice(start)] : [];
    return lines;
  }

  /** Removes and returns the incomplete last line. */
  takeRest(): string {
    const rest = this.pieces.join('');
    this.pieces = [];
    return rest;
  }
}

/** Turns body bytes into data-line values: UTF-8 held back across pieces, then lines, then values. */
export class EventStreamReader {
  private decoder = new TextDecoder('utf-8');
  private lines = new LineSplitter();

  feed(chunk: Uint8Array, onValue: (value: unknown) => void): number {
    return this.handle(this.lines.push(this.decoder.decode(chunk, { stream: true })), onValue);
  }

  /** Ends the body: held-back bytes become U+FFFD and the last line without a line feed counts. */
  finish(onValue: (value: unknown) => void): number {
    const complete = this.lines.push(this.decoder.decode());
    return this.handle([...complete, this.lines.takeRest()], onValue);
  }

  private handle(lines: string[], onValue: (value: unknown) => void): number {
    let sent = 0;
    for (const line of lines) {
      const value = parseDataLine(line);
      if (value !== undefined) {
        onValue(value);
        sent += 1;
      }
    }
    return sent;
  }
}

function argumentError(key: string, why: string): HostError {
  return new HostError(`invalid args \`${key}\` for command \`${COMMAND}\`: ${why}`);
}

function describe(value: unknown): string {
  if (value === undefined) return 'nothing';
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  return typeof value === 'object' ? 'an object' : `a ${typeof value}`;
}

interface StreamArgs {
  url: string;
  body: string;
  authToken: string | null;
  onEvent: Channel<unknown>;
}

function parseArgs(args: Record<string, unknown>): StreamArgs {
  for (const key of ['url', 'body', 'authToken', 'onEvent']) {
    if (!(key in args)) throw argumentError(key, `missing required key \`${key}\``);
  }
  const { url, body, authToken, onEvent } = args;
  if (typeof url !== 'string') throw argumentError('url', `expected a string, got ${describe(url)}`);
  if (typeof body !== 'string') throw argumentError('body', `expected a string, got ${describe(body)}`);
  if (authToken !== null && typeof authToken !== 'string') {
    throw argumentError('authToken', `expected a string or null, got ${describe(authToken)}`);
  }
  const channel = onEvent as Channel<unknown> | null;
  if (typeof channel !== 'object' || channel === null || typeof channel.onmessage !== 'function') {
    throw argumentError('onEvent', `expected a channel, got ${describe(onEvent)}`);
  }
  return { url, body, authToken: authToken as string | null, onEvent: channel };
}

function charsetOf(contentType: string | null): string | null {
  const match = /;\s*charset\s*=\s*"?([^";\s]+)"?/i.exec(contentType ?? '');
  return match ? match[1] : null;
}

/** The text of an error body in the charset the response names; unreadable counts as empty. */
async function errorBodyText(response: Response): Promise<string> {
  let bytes: ArrayBuffer;
  try {
    bytes = await response.arrayBuffer();
  } catch {
    return '';
  }
  const charset = charsetOf(response.headers.get('content-type'));
  if (charset === null || /^utf-?8$/i.test(charset)) return new TextDecoder('utf-8').decode(bytes);
  let decoder: TextDecoder;
  try {
    decoder = new TextDecoder(charset, { fatal: true });
  } catch {
    // A charset the browser does not know is read as UTF-8.
    return new TextDecoder('utf-8').decode(bytes);
  }
  try {
    return decoder.decode(bytes);
  } catch {
    return '';
  }
}

type ReadOutcome = ReadableStreamReadResult<Uint8Array> | 'idle' | 'failed';

function readWithin(
  reader: ReadableStreamDefaultReader<Uint8Array>,
  limitMs: number,
): Promise<ReadOutcome> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve('idle'), limitMs);
    reader.read().then(
      (result) => {
        clearTimeout(timer);
        resolve(result);
      },
      () => {
        clearTimeout(timer);
        resolve('failed');
      },
    );
  });
}

/**
 * Posts `body` to `url` and sends each data line's JSON value to `onEvent` as its line feed
 * arrives. Resolves with `null` when the body ends, fails or stays silent past the idle limit;
 * rejects with "HTTP request failed: ..." or "HTTP <status>: <body text>".
 */
export async function streamSseRequest(
  rawArgs: Record<string, unknown>,
  settings: StreamSettings = DEFAULT_STREAM_SETTINGS,
): Promise<null> {
  const args = parseArgs(rawArgs);
  const headers: Record<string, string> = {
    'Content-Type': 'application/json',
    Accept: 'text/event-stream',
  };
  if (args.authToken !== null) headers.Authorization = `Bearer ${args.authToken}`;

  let response: Response;
  try {
    response = await settings.fetch(args.url, { method: 'POST', headers, body: args.body });
  } catch (error) {
    const cause = error instanceof Error ? error.cause ?? error : error;
    const text = cause instanceof Error ? cause.message : String(cause);
    throw new HostError(REQUEST_FAILED + (text || 'the request could not be sent'));
  }
  if (response.status < 200 || response.status > 299) {
    throw new HostError(`HTTP ${response.status}: ${await errorBodyText(response)}`);
  }

  const send = (value: unknown) => {
    // A channel whose page has stopped listening must not end the stream.
    try {
      args.onEvent.onmessage(value);
    } catch {
      /* ignored on purpose */
    }
  };
  const reader = new EventStreamReader();
  const body = response.body?.getReader();
  if (body) {
    for (;;) {
      const outcome = await readWithin(body, settings.idleLimitMs);
      if (outcome === 'idle' || outcome === 'failed') {
        body.cancel().catch(() => {});
        break;
      }
      if (outcome.done) break;
      reader.feed(outcome.value, send);
    }
  }
  if (reader.finish(send) > 0 && settings.flushPauseMs > 0) {
    await new Promise((resolve) => setTimeout(resolve, settings.flushPauseMs));
  }
  return null;
}
