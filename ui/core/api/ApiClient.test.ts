import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient, TOKEN_STORAGE_KEY } from './ApiClient';
import { NetworkError } from './NetworkError';
import { buildFallbackBaseUrl, normalizeBaseUrl } from './urls';

type Call = { url: string; init: RequestInit };
type Answer = Response | Error | ((call: Call) => Response | Promise<Response>);

/** A transport that answers from a script, one answer per request, and records each request. */
function scriptedFetch(answers: Answer[]) {
  const calls: Call[] = [];
  const fn = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const call = { url: String(input), init: init ?? {} };
    calls.push(call);
    const answer = answers.shift();
    if (!answer) throw new Error('unexpected request');
    if (answer instanceof Error) throw answer;
    return typeof answer === 'function' ? answer(call) : answer;
  });
  return { fn: fn as unknown as typeof fetch, calls };
}

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });
const headersOf = (call: Call) => call.init.headers as Record<string, string>;

function user(tokens: Array<string | Error>) {
  const getIdToken = vi.fn(async () => {
    const next = tokens.shift();
    if (next === undefined || next instanceof Error) throw next ?? new Error('no token');
    return next;
  });
  return { getIdToken };
}

function captureEvents() {
  const seen: Array<{ type: string; detail: unknown }> = [];
  const record = (event: Event) => seen.push({ type: event.type, detail: (event as CustomEvent).detail });
  window.addEventListener('api-request-success', record);
  window.addEventListener('api-network-error', record);
  return {
    seen,
    stop() {
      window.removeEventListener('api-request-success', record);
      window.removeEventListener('api-network-error', record);
    },
  };
}

let events: ReturnType<typeof captureEvents>;
beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  events = captureEvents();
});
afterEach(() => {
  events.stop();
  vi.useRealTimers();
});

describe('base URL', () => {
  it.each([
    ['', 'http://127.0.0.1:8003/agentic'],
    ['https://api.example.org/agentic///', 'https://api.example.org/agentic'],
    ['http://localhost:8003/agentic', 'http://localhost:8003/agentic'],
  ])('normalises %j to %s', (input, expected) => {
    expect(normalizeBaseUrl(input)).toBe(expected);
  });

  it.each([
    ['http://localhost:8003/agentic', 'http://127.0.0.1:8003/agentic'],
    ['http://127.0.0.1:8003/agentic', 'http://localhost:8003/agentic'],
    ['https://api.example.org/agentic', null],
  ])('the fallback of %s is %s', (base, expected) => {
    expect(buildFallbackBaseUrl(base)).toBe(expected);
  });
});

describe('requests', () => {
  it('switches to the loopback fallback when the first host refuses, and keeps it', async () => {
    const transport = scriptedFetch([new TypeError('Failed to fetch'), json(200, { ok: 1 }), json(200, { ok: 2 })]);
    const client = new ApiClient('http://localhost:8003/agentic', transport.fn);

    await expect(client.get('/health')).resolves.toEqual({ ok: 1 });
    await expect(client.get('/again')).resolves.toEqual({ ok: 2 });

    expect(transport.calls.map((c) => c.url)).toEqual([
      'http://localhost:8003/agentic/health',
      'http://127.0.0.1:8003/agentic/health',
      'http://127.0.0.1:8003/agentic/again',
    ]);
    expect(client.getBaseUrl()).toBe('http://127.0.0.1:8003/agentic');
    expect(client.getFallbackBaseUrl()).toBe('http://localhost:8003/agentic');
    expect(events.seen.map((e) => e.type)).toEqual(['api-request-success', 'api-request-success']);
  });

  it('reports the backend down when neither loopback spelling answers', async () => {
    const transport = scriptedFetch([new TypeError('Failed to fetch'), new TypeError('Failed to fetch')]);
    const client = new ApiClient('http://127.0.0.1:8003/agentic', transport.fn);

    const error = await client.get('/x').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NetworkError);
    expect(error).toMatchObject({ message: 'Unable to connect to server', isBackendDown: true });
    expect(events.seen).toEqual([{ type: 'api-network-error', detail: { isBackendDown: true, isNoInternet: false } }]);
    expect(client.getBaseUrl()).toBe('http://127.0.0.1:8003/agentic');
  });

  it('does not try a fallback for a host that is not loopback', async () => {
    const transport = scriptedFetch([new TypeError('Failed to fetch')]);
    const client = new ApiClient('https://api.example.org/agentic', transport.fn);
    await expect(client.get('/x')).rejects.toMatchObject({ isBackendDown: true });
    expect(transport.calls).toHaveLength(1);
  });

  it('sends JSON bodies with the bearer token and returns nothing for 204', async () => {
    localStorage.setItem(TOKEN_STORAGE_KEY, 'stored');
    const transport = scriptedFetch([new Response(null, { status: 204 })]);
    const client = new ApiClient('https://api.example.org', transport.fn);

    await expect(client.put('/api/v2/auth/profile', { name: 'A' })).resolves.toBeUndefined();
    const [call] = transport.calls;
    expect(call.init.method).toBe('PUT');
    expect(call.init.body).toBe('{"name":"A"}');
    expect(headersOf(call)).toEqual({ 'Content-Type': 'application/json', Authorization: 'Bearer stored' });
  });
});

describe('time-outs', () => {
  it.each([
    ['no option', undefined, 30_000],
    ['a valid option', 120_000, 120_000],
    ['an option above the limit', 700_000, 30_000],
  ])('%s gives a time-out of the right length and never sends the header', async (_name, timeoutMs, expected) => {
    vi.useFakeTimers();
    const transport = scriptedFetch([
      (call) =>
        new Promise<Response>((_resolve, reject) =>
          call.init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
        ),
    ]);
    const client = new ApiClient('https://api.example.org', transport.fn);
    const outcome = client.get('/slow', { timeoutMs }).catch((e: unknown) => e);

    await vi.advanceTimersByTimeAsync(expected - 1);
    expect(transport.calls[0].init.signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);

    expect(await outcome).toMatchObject({
      message: 'Request timed out - server took too long to respond',
      isBackendDown: true,
      isNoInternet: false,
    });
    expect(Object.keys(headersOf(transport.calls[0])).map((h) => h.toLowerCase())).not.toContain('x-timeout-ms');
    expect(events.seen).toEqual([{ type: 'api-network-error', detail: { isBackendDown: true, isNoInternet: false } }]);
  });
});

describe('authorisation', () => {
  it('shares one token refresh between concurrent callers', async () => {
    let release: (token: string) => void = () => {};
    const getIdToken = vi.fn(() => new Promise<string>((resolve) => (release = resolve)));
    const transport = scriptedFetch([json(200, 1), json(200, 2)]);
    const client = new ApiClient('https://api.example.org', transport.fn);
    client.setCurrentUserSource(() => ({ getIdToken }));

    const both = Promise.all([client.get('/a'), client.get('/b')]);
    release('fresh');
    await expect(both).resolves.toEqual([1, 2]);
    expect(getIdToken).toHaveBeenCalledTimes(1);
    expect(transport.calls.map((c) => headersOf(c).Authorization)).toEqual(['Bearer fresh', 'Bearer fresh']);
    expect(localStorage.getItem(TOKEN_STORAGE_KEY)).toBe('fresh');
  });

  it('on a 401 whose refresh fails, clears the token and sends nothing more', async () => {
    localStorage.setItem(TOKEN_STORAGE_KEY, 'old');
    const transport = scriptedFetch([json(401, { detail: 'expired' })]);
    const client = new ApiClient('https://api.example.org', transport.fn);
    const source = user(['old', new Error('revoked')]);
    client.setCurrentUserSource(() => source);

    await expect(client.get('/me')).rejects.toMatchObject({
      message: 'Unauthorized - Please login again',
      isAuthError: true,
      status: 401,
    });
    expect(transport.calls).toHaveLength(1);
    expect(localStorage.getItem(TOKEN_STORAGE_KEY)).toBeNull();
    expect(client.getToken()).toBeNull();
  });

  it('retries once with a fresh token; a second 401 clears the token', async () => {
    const transport = scriptedFetch([json(401, {}), json(401, {})]);
    const client = new ApiClient('https://api.example.org', transport.fn);
    const source = user(['first', 'second']);
    client.setCurrentUserSource(() => source);

    await expect(client.get('/me')).rejects.toMatchObject({ message: 'Unauthorized - Please login again', status: 401 });
    expect(source.getIdToken).toHaveBeenLastCalledWith(true);
    expect(transport.calls.map((c) => headersOf(c).Authorization)).toEqual(['Bearer first', 'Bearer second']);
    expect(localStorage.getItem(TOKEN_STORAGE_KEY)).toBeNull();
  });

  it('a retry with a fresh token that succeeds returns the body', async () => {
    const transport = scriptedFetch([json(401, {}), json(200, { name: 'B' })]);
    const client = new ApiClient('https://api.example.org', transport.fn);
    const source = user(['first', 'second']);
    client.setCurrentUserSource(() => source);
    await expect(client.get('/me')).resolves.toEqual({ name: 'B' });
  });

  it.each([
    ['with a token', 'tok', 'Access forbidden - Please check your permissions or login again'],
    ['without a token', null, 'Not authenticated - Please login first'],
  ])('a 403 %s', async (_name, token, message) => {
    if (token) localStorage.setItem(TOKEN_STORAGE_KEY, token);
    const client = new ApiClient('https://api.example.org', scriptedFetch([json(403, { detail: 'no' })]).fn);
    await expect(client.get('/insights')).rejects.toMatchObject({ message, isAuthError: true, status: 403 });
  });
});

describe('error bodies', () => {
  it.each([
    ['both fields', { message: 'from message', detail: 'from detail' }, 'from message', 'from detail'],
    ['only detail', { detail: 'only detail' }, 'only detail', 'only detail'],
    ['neither', { other: 1 }, 'Request failed', 'Upload failed'],
  ])('%s', async (_name, body, fromVerb, fromUpload) => {
    const client = new ApiClient('https://api.example.org', scriptedFetch([json(422, body), json(422, body)]).fn);
    await expect(client.post('/x', {})).rejects.toMatchObject({ message: fromVerb, status: 422, isBackendDown: false });
    await expect(client.postForm('/upload', new FormData())).rejects.toMatchObject({ message: fromUpload, status: 422 });
    expect(events.seen).toEqual([]);
  });

  it('postForm sends only the authorisation header so the transport sets the boundary', async () => {
    localStorage.setItem(TOKEN_STORAGE_KEY, 'tok');
    const transport = scriptedFetch([json(201, { ok: true })]);
    const client = new ApiClient('https://api.example.org', transport.fn);
    const form = new FormData();
    form.append('file', new Blob(['x']), 'a.txt');
    await expect(client.postForm('/upload', form)).resolves.toEqual({ ok: true });
    expect(headersOf(transport.calls[0])).toEqual({ Authorization: 'Bearer tok' });
    expect(transport.calls[0].init.body).toBe(form);
  });
});

describe('offline', () => {
  it('reports no internet while the browser is offline', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const client = new ApiClient('https://api.example.org', scriptedFetch([new TypeError('Failed to fetch')]).fn);
    await expect(client.get('/x')).rejects.toMatchObject({ message: 'No internet connection', isNoInternet: true });
    expect(events.seen).toEqual([{ type: 'api-network-error', detail: { isBackendDown: false, isNoInternet: true } }]);
  });
});
