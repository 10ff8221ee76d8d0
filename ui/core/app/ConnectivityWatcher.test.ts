import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConnectivityWatcher } from './ConnectivityWatcher';

function watcher(answers: Array<number | 'refused'>, online = () => true) {
  const fetchFn = vi.fn(async () => {
    const next = answers.length > 1 ? answers.shift() : answers[0];
    if (next === 'refused') throw new TypeError('Failed to fetch');
    return new Response('{}', { status: next });
  });
  const w = new ConnectivityWatcher({ healthUrl: () => 'http://backend.test/agentic/health', fetchFn: fetchFn as unknown as typeof fetch, browserOnline: online });
  return { w, fetchFn, stop: w.start(window) };
}

const networkError = (detail: object) => window.dispatchEvent(new CustomEvent('api-network-error', { detail }));

let stop = () => {};
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  stop();
  vi.useRealTimers();
});

describe('connectivity watcher', () => {
  it('does not show the screen for a failed request when the health check succeeds', async () => {
    const t = watcher([200]);
    stop = t.stop;
    networkError({ isBackendDown: true, isNoInternet: false });
    await vi.runOnlyPendingTimersAsync();
    expect(t.fetchFn).toHaveBeenCalledWith('http://backend.test/agentic/health', expect.objectContaining({ method: 'GET' }));
    expect(t.w.getState()).toEqual({ isOnline: true, errorType: null, isChecking: false });
  });

  it('checks every 5 s while the backend is down, and stops once it answers', async () => {
    const t = watcher(['refused', 503, 'refused', 200]);
    stop = t.stop;
    await t.w.check();
    expect(t.w.getState().errorType).toBe('backend-down');
    await vi.advanceTimersByTimeAsync(5000);
    await vi.advanceTimersByTimeAsync(5000);
    expect(t.w.getState().errorType).toBe('backend-down');
    await vi.advanceTimersByTimeAsync(5000);
    expect(t.w.getState()).toMatchObject({ isOnline: true, errorType: null });
    await vi.advanceTimersByTimeAsync(20_000);
    expect(t.fetchFn).toHaveBeenCalledTimes(4);
  });

  it('gives up on a health check after 8 s', async () => {
    const fetchFn = vi.fn((_url: string, init: RequestInit) =>
      new Promise<Response>((_, reject) => init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
    );
    const w = new ConnectivityWatcher({ healthUrl: () => 'http://x/health', fetchFn: fetchFn as unknown as typeof fetch, browserOnline: () => true });
    const result = w.check();
    expect(w.getState().isChecking).toBe(true);
    await vi.advanceTimersByTimeAsync(8000);
    expect(await result).toBe(false);
    expect(w.getState()).toEqual({ isOnline: false, errorType: 'backend-down', isChecking: false });
    stop = w.start(window);
  });

  it('a successful request clears the screen; no internet shows at once', async () => {
    const t = watcher(['refused']);
    stop = t.stop;
    networkError({ isBackendDown: false, isNoInternet: true });
    expect(t.w.getState().errorType).toBe('no-internet');
    expect(t.fetchFn).not.toHaveBeenCalled();
    window.dispatchEvent(new CustomEvent('api-request-success'));
    expect(t.w.getState()).toMatchObject({ isOnline: true, errorType: null });
  });

  it('follows the browser going offline and coming back', async () => {
    let online = true;
    const t = watcher([200], () => online);
    stop = t.stop;
    online = false;
    window.dispatchEvent(new Event('offline'));
    expect(t.w.getState().errorType).toBe('no-internet');
    online = true;
    window.dispatchEvent(new Event('online'));
    await vi.runOnlyPendingTimersAsync();
    expect(t.w.getState()).toMatchObject({ isOnline: true, errorType: null });
  });
});
