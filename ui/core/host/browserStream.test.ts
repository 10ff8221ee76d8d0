// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';

import { Channel } from './channel';
import { HostError } from './types';
import {
  DEFAULT_STREAM_SETTINGS,
  EventStreamReader,
  LineSplitter,
  MAX_NESTING,
  parseDataLine,
  streamSseRequest,
} from './browserStream';

const enc = (text: string) => new TextEncoder().encode(text);
const bytes = (...values: number[]) => new Uint8Array(values);
const concat = (...parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
};

function readPieces(pieces: Uint8Array[]): { duringBody: unknown[]; atFlush: unknown[] } {
  const reader = new EventStreamReader();
  const duringBody: unknown[] = [];
  const atFlush: unknown[] = [];
  for (const piece of pieces) reader.feed(piece, (v) => duringBody.push(v));
  expect(reader.finish((v) => atFlush.push(v))).toBe(atFlush.length);
  return { duringBody, atFlush };
}

describe('parseDataLine', () => {
  it.each([
    ['data: {"event":"token"}', { event: 'token' }],
    ['data: [1, 2]', [1, 2]],
    ['   data: 5   ', 5],
    ['\tdata: "text"\r', 'text'],
    ['data: null', null],
    ['data:  {"a" : 1 }', { a: 1 }],
    ['\u00a0data: true\u3000', true],
  ])('sends %j', (line, value) => {
    expect(parseDataLine(line)).toEqual(value);
  });

  it.each([
    'data:5',
    'data:',
    'data: ',
    '',
    ': keep-alive comment',
    'event: token',
    'id: 7',
    'Data: 1',
    'data: not json',
    'data: {"a":1} trailing',
    'data: 1 2',
    'x data: 1',
    '\ufeffdata: 1',
  ])('ignores %j', (line) => {
    expect(parseDataLine(line)).toBeUndefined();
  });

  it('ignores values nested beyond the limit but not brackets in strings', () => {
    const nest = (n: number) => `data: ${'['.repeat(n)}${']'.repeat(n)}`;
    expect(parseDataLine(nest(MAX_NESTING + 1))).toBeUndefined();
    expect(parseDataLine(nest(MAX_NESTING))).toBeDefined();
    expect(parseDataLine(`data: "${'['.repeat(2000)}"`)).toBe('['.repeat(2000));
  });
});

describe('LineSplitter', () => {
  it('cuts lines across pieces and keeps the incomplete last line', () => {
    const splitter = new LineSplitter();
    expect(splitter.push('data: 1\r\nda')).toEqual(['data: 1\r']);
    expect(splitter.push('ta: 2\n\n: comment\nlast')).toEqual(['data: 2', '', ': comment']);
    expect(splitter.takeRest()).toBe('last');
    expect(splitter.takeRest()).toBe('');
  });

  it('gives a long line fed one character at a time back whole', () => {
    const splitter = new LineSplitter();
    const line = 'x'.repeat(100_000);
    let early = 0;
    for (const c of line) early += splitter.push(c).length;
    expect(early).toBe(0);
    expect(splitter.push('\nnext')).toEqual([line]);
    expect(splitter.takeRest()).toBe('next');
  });
});

describe('EventStreamReader', () => {
  it.each([
    ['blank line between two messages', 'data: {"event":"token"}\n\ndata: [1, 2]\n', [{ event: 'token' }, [1, 2]], []],
    ['invalid JSON is skipped', 'data: not json\ndata: {"n":1}\n', [{ n: 1 }], []],
    ['CR LF line ends', 'data: 1\r\n\r\ndata: 2\r\n', [1, 2], []],
    ['last line without a line feed', 'data: 1\ndata: {}', [1], [{}]],
    ['last line with CR only', 'data: 7\r', [], [7]],
    ['event, id and comment lines', 'event: x\nid: 3\n: ping\ndata:4\ndata: 5\n', [5], []],
    ['surrounding spaces', '   data: 5   \n', [5], []],
  ])('%s', (_name, body, duringBody, atFlush) => {
    expect(readPieces([enc(body)])).toEqual({ duringBody, atFlush });
  });

  it('replaces invalid bytes and decodes a character held back at the end as U+FFFD', () => {
    expect(readPieces([concat(enc('data: "a'), bytes(0xff), enc('z"\n'))]).duringBody).toEqual(['a\ufffdz']);
    expect(readPieces([concat(enc('data: 1\ndata: "'), bytes(0xe2, 0x82))])).toEqual({ duringBody: [1], atFlush: [] });
  });

  it('gives the same messages wherever the body is cut, even inside a character', () => {
    const body = enc('data: {"t":"café"}\r\n\r\n: c\ndata: ["😀"]\ndata: "€"');
    const whole = readPieces([body]);
    expect(whole).toEqual({ duringBody: [{ t: 'café' }, ['😀']], atFlush: ['€'] });
    for (let cut = 0; cut <= body.length; cut += 1) {
      expect(readPieces([body.slice(0, cut), body.slice(cut)])).toEqual(whole);
    }
    expect(readPieces([...body].map((b) => bytes(b)))).toEqual(whole);
  });
});

// A real HTTP server on loopback; each test scripts its answer. The UI's type check runs without
// Node's type declarations, so the little of `node:http` used here is described locally.
interface IncomingMessage {
  method?: string;
  url?: string;
  headers: Record<string, string | undefined>;
  setEncoding(encoding: string): void;
  on(event: string, listener: (part?: string) => void): void;
}
interface ServerResponse {
  socket: { destroy(): void } | null;
  writeHead(status: number, headers: Record<string, string>): void;
  write(chunk: string): void;
  end(chunk?: string | Uint8Array): void;
}
interface Socket {
  destroy(): void;
  on(event: 'close', listener: () => void): void;
}
interface Server {
  listen(port: number, host: string, ready: () => void): void;
  close(done: () => void): void;
  address(): { port: number };
  on(event: 'connection', listener: (socket: Socket) => void): void;
}
type CreateServer = (handler: (request: IncomingMessage, response: ServerResponse) => void) => Server;
const NODE_HTTP: string = 'node:http';
const { createServer } = (await import(/* @vite-ignore */ NODE_HTTP)) as { createServer: CreateServer };

type Handler = (request: IncomingMessage, body: string, response: ServerResponse) => void;
let server: Server | null = null;
const sockets = new Set<Socket>();

async function serve(handler: Handler): Promise<string> {
  server = createServer((request, response) => {
    let body = '';
    request.setEncoding('utf8');
    request.on('data', (part) => (body += part ?? ''));
    request.on('end', () => handler(request, body, response));
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise<void>((resolve) => server!.listen(0, '127.0.0.1', resolve));
  return `http://127.0.0.1:${server.address().port}/stream`;
}

afterEach(async () => {
  for (const socket of sockets) socket.destroy();
  await new Promise<void>((resolve) => (server ? server.close(resolve) : resolve()));
  server = null;
});

const fast = { ...DEFAULT_STREAM_SETTINGS, idleLimitMs: 300, flushPauseMs: 50 };

function collect(): { channel: Channel<unknown>; got: unknown[] } {
  const got: unknown[] = [];
  return { channel: new Channel<unknown>((m) => got.push(m)), got };
}

function streamWith(pieces: string[], ending: 'end' | 'drop' | 'silent' = 'end'): Handler {
  return (_request, _body, response) => {
    response.writeHead(200, { 'Content-Type': 'text/event-stream' });
    for (const piece of pieces) response.write(piece);
    if (ending === 'end') response.end();
    if (ending === 'drop') setTimeout(() => response.socket?.destroy(), 20);
  };
}

describe('streamSseRequest over fetch', () => {
  it.each([
    ['two messages with a blank line between', streamWith(['data: {"event":"token"}\n\ndata: [1, 2]\n']), [{ event: 'token' }, [1, 2]]],
    ['invalid JSON skipped, next line still sent', streamWith(['data: not json\n', 'data: {"event":"done"}\n']), [{ event: 'done' }]],
    ['idle server after buffered lines', streamWith(['data: 1\ndata: 2'], 'silent'), [1, 2]],
    ['connection dropped mid-stream', streamWith(['data: 1\n', 'data: [2'], 'drop'), [1]],
  ] as const)('%s', async (_name, handler, expected) => {
    const url = await serve(handler);
    const { channel, got } = collect();
    await expect(streamSseRequest({ url, body: '{}', authToken: null, onEvent: channel }, fast)).resolves.toBeNull();
    expect(got).toEqual(expected);
  });

  it('pauses after a final flush that sent a message', async () => {
    const url = await serve(streamWith(['data: 1\ndata: {}']));
    const { channel, got } = collect();
    let flushedAt = 0;
    channel.onmessage = (m) => {
      got.push(m);
      flushedAt = performance.now();
    };
    await streamSseRequest({ url, body: '{}', authToken: null, onEvent: channel }, fast);
    expect(got).toEqual([1, {}]);
    expect(performance.now() - flushedAt).toBeGreaterThanOrEqual(45);
  });

  it.each([
    [401, 'text/plain', enc('expired'), 'HTTP 401: expired'],
    [403, 'text/plain; charset=iso-8859-1', bytes(0x63, 0x61, 0x66, 0xe9), 'HTTP 403: café'],
    [500, 'application/json', enc('{"detail":"€"}'), 'HTTP 500: {"detail":"€"}'],
    [404, 'text/plain', enc(''), 'HTTP 404: '],
  ])('rejects status %i with the body text', async (status, type, body, message) => {
    const url = await serve((_q, _b, response) => {
      response.writeHead(status, { 'Content-Type': type });
      response.end(body);
    });
    const { channel, got } = collect();
    await expect(streamSseRequest({ url, body: '{}', authToken: null, onEvent: channel }, fast)).rejects.toThrow(
      new HostError(message),
    );
    expect(got).toEqual([]);
  });

  it('rejects with the request failure when nothing answers or the URL is not one', async () => {
    const url = await serve(streamWith([]));
    await new Promise<void>((resolve) => server!.close(resolve));
    server = null;
    for (const target of [url, 'not a url']) {
      const { channel } = collect();
      const failure = streamSseRequest({ url: target, body: '{}', authToken: null, onEvent: channel }, fast);
      await expect(failure).rejects.toThrow(/^HTTP request failed: .+/);
    }
  });

  it('sends the POST with its headers for each token form', async () => {
    const seen: { method?: string; body: string; headers: IncomingMessage['headers'] }[] = [];
    const url = await serve((request, body, response) => {
      seen.push({ method: request.method, body, headers: request.headers });
      streamWith(['data: 1\n'])(request, body, response);
    });
    const body = '{"transcript":"café","n":[1, 2]}';
    for (const authToken of [null, '', 't0k.en']) {
      const { channel } = collect();
      await streamSseRequest({ url, body, authToken, onEvent: channel }, fast);
    }
    expect(seen.map((s) => s.headers.authorization)).toEqual([undefined, 'Bearer', 'Bearer t0k.en']);
    for (const request of seen) {
      expect(request.method).toBe('POST');
      expect(request.body).toBe(body);
      expect(request.headers['content-type']).toBe('application/json');
      expect(request.headers.accept).toBe('text/event-stream');
    }
  });

  it('keeps the order of each of two concurrent calls', async () => {
    const url = await serve((request, _body, response) => {
      const tag = new URL(request.url!, 'http://x').searchParams.get('tag');
      response.writeHead(200, { 'Content-Type': 'text/event-stream' });
      // Each write ends inside a line, so each call's buffer carries text between reads.
      let i = 0;
      const timer = setInterval(() => {
        if (i > 0) response.write(`${i - 1}]\n`);
        if (i === 40) {
          clearInterval(timer);
          response.end();
          return;
        }
        response.write(`data: ["${tag}", `);
        i += 1;
      }, 1);
    });
    const a = collect();
    const b = collect();
    await Promise.all([
      streamSseRequest({ url: `${url}?tag=a`, body: '{}', authToken: null, onEvent: a.channel }, fast),
      streamSseRequest({ url: `${url}?tag=b`, body: '{}', authToken: null, onEvent: b.channel }, fast),
    ]);
    for (const [tag, got] of [['a', a.got], ['b', b.got]] as const) {
      expect(got).toEqual(Array.from({ length: 40 }, (_, i) => [tag, i]));
    }
  });

  it('rejects bad arguments before sending', async () => {
    await expect(streamSseRequest({ url: 'http://127.0.0.1:1/', body: '{}', authToken: null, onEvent: 3 })).rejects.toThrow(
      'invalid args `onEvent` for command `stream_sse_request`',
    );
  });
});
