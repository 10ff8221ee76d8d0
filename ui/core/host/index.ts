/**
 * The page's only way to the desktop shell: commands (`invoke`), shell and page events (`listen`,
 * `emit`) and ordered channels (`Channel`). Outside the shell the browser host stands in.
 */
import { BrowserHost } from './browser';
import { streamSseRequest } from './browserStream';
import { NativeHost, nativeHandler } from './native';
import type { EventHandler, Host, UnlistenFn } from './types';

import { Channel as PageChannel, closeChannelsIn } from './channel';
export { HostError } from './types';
export type { EventHandler, HostEvent, UnlistenFn } from './types';

let host: Host | null = null;

function currentHost(): Host {
  if (!host) {
    const handler = nativeHandler();
    if (handler) {
      host = new NativeHost(handler);
    } else {
      const browser = new BrowserHost();
      browser.provide('stream_sse_request', (args) => streamSseRequest(args));
      host = browser;
    }
  }
  return host;
}

/** A channel for a command's ordered messages; creating one readies the bridge that feeds it. */
export class Channel<T> extends PageChannel<T> {
  constructor(onmessage?: (message: T) => void) {
    super(onmessage);
    currentHost();
  }
}

/** Replaces the host (tests); `null` picks again from the environment on next use. */
export function setHost(next: Host | null): void {
  host = next;
}

/** True when the page runs inside the desktop shell. */
export function isDesktopShell(): boolean {
  return currentHost().isDesktopShell;
}

/** Runs a shell command; resolves with its JSON result or rejects with its error text. */
export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return currentHost()
    .invoke<T>(cmd, args)
    .finally(() => closeChannelsIn(args));
}

/** Listens to an event of the shell or of any page; returns the function that stops listening. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): UnlistenFn {
  return currentHost().listen(event, handler);
}

/** Sends an event to every window. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return currentHost().emit(event, payload);
}
