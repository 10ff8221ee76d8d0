export interface NetworkErrorFlags {
  isBackendDown?: boolean;
  isNoInternet?: boolean;
  isAuthError?: boolean;
  status?: number;
  /** The transport's own error, kept so the loopback fallback can tell a refused connection. */
  cause?: unknown;
}

/** The one error type of the backend client; its flags drive the connectivity watcher. */
export class NetworkError extends Error {
  readonly isBackendDown: boolean;
  readonly isNoInternet: boolean;
  readonly isAuthError: boolean;
  readonly status?: number;

  constructor(message: string, flags: NetworkErrorFlags = {}) {
    super(message, flags.cause === undefined ? undefined : { cause: flags.cause });
    this.name = 'NetworkError';
    this.isBackendDown = flags.isBackendDown ?? false;
    this.isNoInternet = flags.isNoInternet ?? false;
    this.isAuthError = flags.isAuthError ?? false;
    if (flags.status !== undefined) this.status = flags.status;
  }
}
