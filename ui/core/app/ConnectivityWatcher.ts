/**
 * Whether the internet and the backend can be reached. A single failed request does not decide:
 * it triggers a health check, and only the check's outcome shows or clears the error screen.
 */
export type ConnectivityError = 'no-internet' | 'backend-down';

export interface ConnectivityState {
  isOnline: boolean;
  errorType: ConnectivityError | null;
  isChecking: boolean;
}

export const HEALTH_TIMEOUT_MS = 8000;
export const BACKEND_DOWN_RECHECK_MS = 5000;

export interface WatcherOptions {
  healthUrl: () => string;
  fetchFn?: typeof fetch;
  browserOnline?: () => boolean;
}

export class ConnectivityWatcher {
  private state: ConnectivityState = { isOnline: true, errorType: null, isChecking: false };
  private listeners = new Set<() => void>();
  private recheck: ReturnType<typeof setInterval> | null = null;
  private readonly healthUrl: () => string;
  private readonly fetchFn: typeof fetch;
  private readonly browserOnline: () => boolean;

  constructor(options: WatcherOptions) {
    this.healthUrl = options.healthUrl;
    this.fetchFn = options.fetchFn ?? ((input, init) => fetch(input, init));
    this.browserOnline = options.browserOnline ?? (() => navigator.onLine !== false);
  }

  getState = (): ConnectivityState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(next: Partial<ConnectivityState>): void {
    this.state = { ...this.state, ...next };
    // The periodic check lives only while the backend is down.
    if (this.state.errorType === 'backend-down' && !this.recheck) {
      this.recheck = setInterval(() => void this.check(), BACKEND_DOWN_RECHECK_MS);
    } else if (this.state.errorType !== 'backend-down' && this.recheck) {
      clearInterval(this.recheck);
      this.recheck = null;
    }
    this.listeners.forEach((listener) => listener());
  }

  /** Runs one health check; resolves whether the backend answered. */
  async check(): Promise<boolean> {
    this.set({ isChecking: true });
    if (!this.browserOnline()) {
      this.set({ isOnline: false, errorType: 'no-internet', isChecking: false });
      return false;
    }
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), HEALTH_TIMEOUT_MS);
    try {
      const response = await this.fetchFn(this.healthUrl(), {
        method: 'GET',
        headers: { 'Content-Type': 'application/json' },
        signal: controller.signal,
      });
      if (response.ok) {
        this.set({ isOnline: true, errorType: null, isChecking: false });
        return true;
      }
    } catch {
      // Unreachable or timed out: decided below.
    } finally {
      clearTimeout(timer);
    }
    this.set({ isOnline: false, errorType: this.browserOnline() ? 'backend-down' : 'no-internet', isChecking: false });
    return false;
  }

  /** Wires the watcher to the page's events; returns the function that unwires it. */
  start(target: Window = window): () => void {
    const onNetworkError = (event: Event) => {
      const detail = (event as CustomEvent<{ isBackendDown?: boolean; isNoInternet?: boolean }>).detail ?? {};
      if (detail.isNoInternet) this.set({ isOnline: false, errorType: 'no-internet' });
      else if (detail.isBackendDown) void this.check();
    };
    const onSuccess = () => {
      if (!this.state.isOnline) this.set({ isOnline: true, errorType: null });
    };
    const onOnline = () => void this.check();
    const onOffline = () => this.set({ isOnline: false, errorType: 'no-internet' });
    target.addEventListener('api-network-error', onNetworkError);
    target.addEventListener('api-request-success', onSuccess);
    target.addEventListener('online', onOnline);
    target.addEventListener('offline', onOffline);
    return () => {
      target.removeEventListener('api-network-error', onNetworkError);
      target.removeEventListener('api-request-success', onSuccess);
      target.removeEventListener('online', onOnline);
      target.removeEventListener('offline', onOffline);
      if (this.recheck) clearInterval(this.recheck);
      this.recheck = null;
    };
  }
}
