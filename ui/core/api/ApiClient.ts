/**
 * The backend client: base URL with its loopback fallback, the identity token as bearer token
 * (refreshed once on a 401, one refresh shared by concurrent callers), per-request time-outs, and
 * one error type whose flags tell the connectivity watcher what is down.
 */
import { readStorage, removeStorage, writeStorage } from '../storage';
import { NetworkError } from './NetworkError';
import { buildFallbackBaseUrl, normalizeBaseUrl } from './urls';

export const TOKEN_STORAGE_KEY = 'firebase_id_token';
export const DEFAULT_TIMEOUT_MS = 30_000;
const MAX_TIMEOUT_MS = 600_000;
const TIMEOUT_HEADER = 'X-Timeout-Ms';
const UNAUTHORIZED = 'Unauthorized - Please login again';

/** The signed-in user of the identity provider, as far as the client needs it. */
export interface TokenUser {
  getIdToken(forceRefresh?: boolean): Promise<string>;
}

/** Where the client finds the identity provider's current user. */
export type CurrentUserSource = () => TokenUser | null;

export interface GetOptions {
  timeoutMs?: number;
  headers?: Record<string, string>;
}

type Fetch = typeof fetch;

function isOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

function isTransportFailure(error: unknown): boolean {
  if (error instanceof TypeError) return true;
  if (!(error instanceof Error)) return false;
  const message = error.message.toLowerCase();
  return ['failed to fetch', 'networkerror', 'network error', 'load failed'].some((part) => message.includes(part));
}

/** Whether a failed attempt may be tried again on the loopback fallback. */
export function shouldRetryWithFallback(error: unknown): boolean {
  // The mapped error keeps the transport failure as its cause: "Unable to connect to server"
  // itself says nothing about the transport.
  return isTransportFailure(error) || (error instanceof NetworkError && isTransportFailure(error.cause));
}

function errorText(body: unknown, first: 'message' | 'detail', fallback: string): string {
  const record = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  const second = first === 'message' ? 'detail' : 'message';
  for (const field of [first, second]) {
    const value = record[field];
    if (typeof value === 'string' && value !== '') return value;
  }
  return fallback;
}

async function readJson(response: Response): Promise<unknown> {
  const text = await response.text();
  return text === '' ? null : (JSON.parse(text) as unknown);
}

export class ApiClient {
  private baseUrl: string;
  private fallbackBaseUrl: string | null;
  private cachedToken: string | null;
  private tokenRefreshPromise: Promise<string> | null = null;
  private currentUser: CurrentUserSource = () => null;
  private readonly fetchFn: Fetch;

  constructor(baseUrl: string, fetchFn?: Fetch) {
    this.baseUrl = normalizeBaseUrl(baseUrl);
    this.fallbackBaseUrl = buildFallbackBaseUrl(this.baseUrl);
    this.cachedToken = readStorage(TOKEN_STORAGE_KEY);
    this.fetchFn = fetchFn ?? ((input, init) => fetch(input, init));
  }

  /** Points the client at another backend (start-up overrides). */
  setBaseUrl(baseUrl: string): void {
    this.baseUrl = normalizeBaseUrl(baseUrl);
    this.fallbackBaseUrl = buildFallbackBaseUrl(this.baseUrl);
  }

  /** Connects the client to the identity provider's current user. */
  setCurrentUserSource(source: CurrentUserSource): void {
    this.currentUser = source;
  }

  getBaseUrl(): string {
    return this.baseUrl;
  }

  getFallbackBaseUrl(): string | null {
    return this.fallbackBaseUrl;
  }

  getToken(): string | null {
    return this.cachedToken;
  }

  setToken(token: string | null): void {
    this.cachedToken = token;
    if (token) writeStorage(TOKEN_STORAGE_KEY, token);
    else removeStorage(TOKEN_STORAGE_KEY);
  }

  async getFirebaseToken(forceRefresh = false): Promise<string | null> {
    const user = this.currentUser();
    if (!user) return readStorage(TOKEN_STORAGE_KEY);
    if (this.tokenRefreshPromise && !forceRefresh) {
      try {
        return await this.tokenRefreshPromise;
      } catch {
        return null;
      }
    }
    const pending = user.getIdToken(forceRefresh);
    this.tokenRefreshPromise = pending;
    try {
      const token = await pending;
      if (this.tokenRefreshPromise === pending) this.tokenRefreshPromise = null;
      if (token) {
        this.cachedToken = token;
        writeStorage(TOKEN_STORAGE_KEY, token);
      }
      return token || null;
    } catch (error) {
      console.error('Failed to get Firebase token:', error);
      if (this.tokenRefreshPromise === pending) this.tokenRefreshPromise = null;
      this.cachedToken = null;
      removeStorage(TOKEN_STORAGE_KEY);
      return null;
    }
  }

  get<T = unknown>(path: string, options: GetOptions = {}): Promise<T> {
    const headers: Record<string, string> = { ...options.headers };
    if (options.timeoutMs) headers[TIMEOUT_HEADER] = String(options.timeoutMs);
    return this.request<T>(path, { method: 'GET', headers });
  }

  post<T = unknown>(path: string, body?: unknown): Promise<T> {
    return this.request<T>(path, { method: 'POST', body: jsonBody(body) });
  }

  put<T = unknown>(path: string, body?: unknown): Promise<T> {
    return this.request<T>(path, { method: 'PUT', body: jsonBody(body) });
  }

  patch<T = unknown>(path: string, body?: unknown): Promise<T> {
    return this.request<T>(path, { method: 'PATCH', body: jsonBody(body) });
  }

  delete<T = unknown>(path: string): Promise<T> {
    return this.request<T>(path, { method: 'DELETE' });
  }

  /** Uploads a multipart form: no fallback, no time-out, no window events. */
  async postForm<T = unknown>(path: string, form: FormData): Promise<T> {
    const url = this.baseUrl + path;
    const send = (token: string | null) =>
      this.fetchFn(url, { method: 'POST', body: form, headers: token ? { Authorization: `Bearer ${token}` } : {} });
    let response = await send(await this.getFirebaseToken());
    if (response.status === 401) {
      const token = await this.getFirebaseToken(true);
      if (!token) {
        this.setToken(null);
        throw new NetworkError(UNAUTHORIZED, { isAuthError: true, status: 401 });
      }
      response = await send(token);
    }
    if (response.status === 204) return undefined as T;
    if (!response.ok) {
      let body: unknown = null;
      try {
        body = await readJson(response);
      } catch {
        // An unreadable error body still reports the status.
      }
      throw new NetworkError(errorText(body, 'detail', 'Upload failed'), { status: response.status });
    }
    return (await readJson(response)) as T;
  }

  private async request<T>(path: string, init: RequestInit): Promise<T> {
    let result: unknown;
    try {
      result = await this.fetchWithUrl(this.baseUrl + path, init);
    } catch (error) {
      if (!this.fallbackBaseUrl || !shouldRetryWithFallback(error)) {
        announceFailure(error);
        throw error;
      }
      const fallback = this.fallbackBaseUrl;
      try {
        result = await this.fetchWithUrl(fallback + path, init, false);
      } catch (fallbackError) {
        announceFailure(fallbackError);
        throw fallbackError;
      }
      this.baseUrl = fallback;
      this.fallbackBaseUrl = buildFallbackBaseUrl(fallback);
    }
    window.dispatchEvent(new CustomEvent('api-request-success'));
    return result as T;
  }

  private async fetchWithUrl(url: string, init: RequestInit, retryOn401 = true): Promise<unknown> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let timedOut = false;
    const send = (token: string | null, headers: Record<string, string>, timeoutMs: number) => {
      clearTimeout(timer);
      const controller = new AbortController();
      timer = setTimeout(() => {
        timedOut = true;
        controller.abort();
      }, timeoutMs);
      const withToken = token ? { ...headers, Authorization: `Bearer ${token}` } : headers;
      return this.fetchFn(url, { ...init, headers: withToken, signal: controller.signal });
    };

    try {
      const token = await this.getFirebaseToken();
      const headers: Record<string, string> = {
        'Content-Type': 'application/json',
        ...((init.headers as Record<string, string> | undefined) ?? {}),
      };
      const timeoutMs = takeTimeout(headers);
      const response = await send(token, headers, timeoutMs);

      if (response.status === 401 && retryOn401) {
        console.warn('401 Unauthorized - Attempting to refresh Firebase token');
        const fresh = await this.getFirebaseToken(true);
        if (!fresh) {
          this.setToken(null);
          throw new NetworkError(UNAUTHORIZED, { isAuthError: true, status: 401 });
        }
        const again = await send(fresh, headers, DEFAULT_TIMEOUT_MS);
        if (again.status === 401) {
          this.setToken(null);
          throw new NetworkError(UNAUTHORIZED, { isAuthError: true, status: 401 });
        }
        if (again.status === 204) return undefined;
        const body = await readJson(again);
        if (!again.ok) throw new NetworkError(errorText(body, 'message', 'Request failed'), { status: again.status });
        return body;
      }
      if (response.status === 401) {
        console.warn('401 Unauthorized - Token invalid or expired');
        this.setToken(null);
        throw new NetworkError(UNAUTHORIZED, { isAuthError: true, status: 401 });
      }
      if (response.status === 204) return undefined;
      if (response.status === 403) {
        console.warn('403 Forbidden - Authentication/Authorization failed');
        const message = token
          ? 'Access forbidden - Please check your permissions or login again'
          : 'Not authenticated - Please login first';
        throw new NetworkError(message, { isAuthError: true, status: 403 });
      }
      const body = await readJson(response);
      if (!response.ok) {
        console.error('API Error:', response.status, body);
        throw new NetworkError(errorText(body, 'message', 'Request failed'), { status: response.status });
      }
      return body;
    } catch (error) {
      console.error('Fetch error:', error);
      throw mapFailure(error, timedOut, url);
    } finally {
      clearTimeout(timer);
    }
  }
}

function jsonBody(body: unknown): string | undefined {
  return body === undefined ? undefined : JSON.stringify(body);
}

/** Removes the time-out header (it never reaches the server) and returns the time-out to use. */
function takeTimeout(headers: Record<string, string>): number {
  let timeoutMs = DEFAULT_TIMEOUT_MS;
  for (const name of Object.keys(headers)) {
    if (name.toLowerCase() !== TIMEOUT_HEADER.toLowerCase()) continue;
    const value = /^\s*\d+\s*$/.test(headers[name]) ? Number.parseInt(headers[name], 10) : Number.NaN;
    if (Number.isFinite(value) && value > 0 && value <= MAX_TIMEOUT_MS) timeoutMs = value;
    delete headers[name];
  }
  return timeoutMs;
}

function mapFailure(error: unknown, timedOut: boolean, url: string): NetworkError | Error {
  if (error instanceof NetworkError) return error;
  if (timedOut) {
    console.error('Request timed out for:', url);
    return new NetworkError('Request timed out - server took too long to respond', { isBackendDown: true, cause: error });
  }
  if (!isOnline()) {
    console.error('No internet connection detected');
    return new NetworkError('No internet connection', { isNoInternet: true, cause: error });
  }
  if (error instanceof Error) {
    const message = error.message;
    const looksLikeTransport =
      error instanceof TypeError || ['Failed to fetch', 'NetworkError', 'network error', 'fetch'].some((p) => message.includes(p));
    if (looksLikeTransport) {
      console.error('Backend appears to be down or unreachable');
      return new NetworkError('Unable to connect to server', { isBackendDown: true, cause: error });
    }
    return new NetworkError(message, { cause: error });
  }
  return new NetworkError('Network error - Please check your connection', { cause: error });
}

function announceFailure(error: unknown): void {
  if (error instanceof NetworkError && (error.isBackendDown || error.isNoInternet)) {
    window.dispatchEvent(
      new CustomEvent('api-network-error', {
        detail: { isBackendDown: error.isBackendDown, isNoInternet: error.isNoInternet },
      }),
    );
  }
}
