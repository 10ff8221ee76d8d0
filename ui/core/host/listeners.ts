import type { EventHandler, HostEvent, UnlistenFn } from './types';

/** A page-local registry of event listeners, in registration order. */
export class ListenerRegistry {
  private handlers = new Map<string, Set<EventHandler<unknown>>>();

  add<T>(event: string, handler: EventHandler<T>): UnlistenFn {
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    const entry = handler as EventHandler<unknown>;
    set.add(entry);
    return () => {
      this.handlers.get(event)?.delete(entry);
    };
  }

  dispatch(event: string, payload: unknown): void {
    const set = this.handlers.get(event);
    if (!set) return;
    const message: HostEvent<unknown> = { event, payload: payload === undefined ? null : payload };
    for (const handler of [...set]) {
      try {
        handler(message);
      } catch (error) {
        console.error(`Listener for "${event}" failed:`, error);
      }
    }
  }
}
