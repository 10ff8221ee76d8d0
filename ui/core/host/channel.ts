/**
 * Ordered messages from the shell to this page. A channel is passed to a command as an argument;
 * the shell then sends its messages, numbered, and they reach `onmessage` in that order.
 */

/** Identifies this page load, so that messages meant for an earlier load are dropped. */
export const PAGE_ID: string =
  typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
    ? crypto.randomUUID()
    : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

const channels = new Map<number, Channel<unknown>>();
let nextChannelId = 1;

export class Channel<T> {
  readonly id: number;
  onmessage: (message: T) => void;
  private nextIndex = 0;
  private pending = new Map<number, T>();

  constructor(onmessage?: (message: T) => void) {
    this.id = nextChannelId++;
    this.onmessage = onmessage ?? (() => {});
    channels.set(this.id, this as Channel<unknown>);
  }

  /** Stops delivery; later messages for this channel are dropped. */
  close(): void {
    channels.delete(this.id);
    this.pending.clear();
  }

  /** The marker the shell reads in a command's arguments. */
  toJSON(): { __channel: number; page: string } {
    return { __channel: this.id, page: PAGE_ID };
  }

  /** Takes message number `index`; holds early ones until the gap before them is filled. */
  receive(index: number, message: T): void {
    if (index < this.nextIndex) return;
    this.pending.set(index, message);
    while (this.pending.has(this.nextIndex)) {
      const next = this.pending.get(this.nextIndex) as T;
      this.pending.delete(this.nextIndex);
      this.nextIndex += 1;
      this.onmessage(next);
    }
  }
}

/** Routes a shell channel message to its channel; returns false when it was dropped. */
export function deliverChannelMessage(page: string, id: number, index: number, payload: unknown): boolean {
  if (page !== PAGE_ID) return false;
  const channel = channels.get(id);
  if (!channel) return false;
  channel.receive(index, payload);
  return true;
}

/** How many channels are open in this page. */
export function openChannelCount(): number {
  return channels.size;
}

/**
 * Closes the channels among a command's arguments. A channel serves the one call it was passed
 * to, so once that call has settled nothing more can arrive for it.
 */
export function closeChannelsIn(args: Record<string, unknown> | undefined): void {
  for (const value of Object.values(args ?? {})) {
    if (value instanceof Channel) value.close();
  }
}
