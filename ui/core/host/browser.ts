import { ListenerRegistry } from './listeners';
import { HostError, type EventHandler, type Host, type UnlistenFn } from './types';

const BROADCAST_NAME = 'quorix-flow-events';

/** A command the browser host performs itself. */
export type BrowserCommand = (args: Record<string, unknown>) => Promise<unknown>;

/**
 * The host for a page running in a plain browser (development server, browser tests). Events
 * reach this page and the other pages of the same origin; commands that need the desktop shell
 * reject.
 */
export class BrowserHost implements Host {
  readonly isDesktopShell = false;
  private listeners = new ListenerRegistry();
  private broadcast: BroadcastChannel | null;
  private commands = new Map<string, BrowserCommand>();

  constructor() {
    this.broadcast = typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(BROADCAST_NAME);
    this.broadcast?.addEventListener('message', (message: MessageEvent) => {
      const data = message.data as { event?: unknown; payload?: unknown };
      if (typeof data?.event === 'string') this.listeners.dispatch(data.event, data.payload);
    });
  }

  /** Makes `cmd` available outside the shell (for example the streaming request over fetch). */
  provide(cmd: string, command: BrowserCommand): void {
    this.commands.set(cmd, command);
  }

  async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const command = this.commands.get(cmd);
    if (!command) throw new HostError(`${cmd} is not available outside the desktop shell`);
    return (await command(args)) as T;
  }

  listen<T>(event: string, handler: EventHandler<T>): UnlistenFn {
    return this.listeners.add(event, handler);
  }

  async emit(event: string, payload?: unknown): Promise<void> {
    const value = payload === undefined ? null : payload;
    this.listeners.dispatch(event, value);
    this.broadcast?.postMessage({ event, payload: value });
  }
}
