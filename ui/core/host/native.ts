import { deliverChannelMessage } from './channel';
import { ListenerRegistry } from './listeners';
import { HostError, type EventHandler, type Host, type ShellMessage, type UnlistenFn } from './types';

/** The message handler the shell registers in every web view. */
interface NativeMessageHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { qf?: NativeMessageHandler } };
    __qfBridge?: { deliver(message: ShellMessage): void };
    __qfShell?: { platform: string; window: string; version: string };
  }
}

export function nativeHandler(): NativeMessageHandler | undefined {
  return typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.qf;
}

/** The host inside the desktop shell: commands over the shell's message handler. */
export class NativeHost implements Host {
  readonly isDesktopShell = true;
  private listeners = new ListenerRegistry();

  constructor(private readonly handler: NativeMessageHandler) {
    window.__qfBridge = { deliver: (message) => this.deliver(message) };
  }

  async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    let raw: unknown;
    try {
      raw = await this.handler.postMessage(JSON.stringify({ cmd, args }));
    } catch (error) {
      throw new HostError(error instanceof Error ? error.message : String(error));
    }
    if (typeof raw !== 'string') throw new HostError(`Unexpected answer from the shell for ${cmd}`);
    const answer = JSON.parse(raw) as { ok?: unknown; error?: string };
    if (typeof answer.error === 'string') throw new HostError(answer.error);
    return (answer.ok ?? null) as T;
  }

  listen<T>(event: string, handler: EventHandler<T>): UnlistenFn {
    return this.listeners.add(event, handler);
  }

  async emit(event: string, payload?: unknown): Promise<void> {
    await this.invoke('core:event|emit', { event, payload: payload === undefined ? null : payload });
  }

  private deliver(message: ShellMessage): void {
    if (message.kind === 'event') {
      this.listeners.dispatch(message.event, message.payload);
    } else if (message.kind === 'channel') {
      deliverChannelMessage(message.page, message.id, message.index, message.payload);
    }
  }
}
