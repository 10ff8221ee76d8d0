/**
 * The latency log in this window's browser storage: read, write, clear, and a subscription that
 * hears this window's own writes and, through the "storage" event, the other window's.
 */
import { readStorage, removeStorage, writeStorage } from '../../core/storage';
import { LATENCY_STORAGE_KEY, parseLatencyLog, serializeLatencyLog, type LatencyEntry } from './latencyLog';

const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of [...listeners]) listener();
}

/** The stored value as it stands (the snapshot a subscriber compares). */
export function readLatencyRaw(): string | null {
  return readStorage(LATENCY_STORAGE_KEY);
}

export function readLatencyLog(): LatencyEntry[] {
  return parseLatencyLog(readLatencyRaw());
}

export function writeLatencyLog(entries: readonly LatencyEntry[]): void {
  writeStorage(LATENCY_STORAGE_KEY, serializeLatencyLog(entries));
  changed();
}

export function clearLatencyLog(): void {
  removeStorage(LATENCY_STORAGE_KEY);
  changed();
}

/** Calls `listener` after every change of the log, in this window or another; returns the remover. */
export function subscribeLatencyLog(listener: () => void): () => void {
  listeners.add(listener);
  // A key of null is a clear of the whole storage.
  const onStorage = (event: StorageEvent) => {
    if (event.key === LATENCY_STORAGE_KEY || event.key === null) listener();
  };
  window.addEventListener('storage', onStorage);
  return () => {
    listeners.delete(listener);
    window.removeEventListener('storage', onStorage);
  };
}
