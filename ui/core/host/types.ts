/** An event as listeners receive it. */
export interface HostEvent<T> {
  event: string;
  payload: T;
}

export type EventHandler<T> = (event: HostEvent<T>) => void;

/** Removes a listener; calling it again does nothing. */
export type UnlistenFn = () => void;

/** Messages the shell delivers to the page's bridge. */
export type ShellMessage =
  | { kind: 'event'; event: string; payload: unknown }
  | { kind: 'channel'; page: string; id: number; index: number; payload: unknown };

/**
 * A command's rejection: the shell's one error text. `String(error)` and `error.message` both give
 * that text unchanged, so screens can show it as it stands.
 */
export class HostError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'HostError';
  }

  override toString(): string {
    return this.message;
  }
}

/** What both implementations of the host offer. */
export interface Host {
  readonly isDesktopShell: boolean;
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: EventHandler<T>): UnlistenFn;
  emit(event: string, payload?: unknown): Promise<void>;
}
