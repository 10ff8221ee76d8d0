/**
 * The dictation latency log kept on this machine: one entry per finished dictation, the newest
 * `LATENCY_LOG_LIMIT` of them, as versioned JSON under one browser-storage key. Both windows write
 * it; a value that is not ours (corrupt, foreign or of another version) reads as an empty log and
 * is replaced by the next write.
 */

export const LATENCY_STORAGE_KEY = 'quorix_flow_dictation_latency';
export const LATENCY_LOG_VERSION = 1;
export const LATENCY_LOG_LIMIT = 50;

/** The measured intervals of one dictation, in whole milliseconds. */
export type FigureKey = 'socketOpen' | 'firstInterim' | 'firstFinal' | 'tornDown' | 'hotKey';

export const FIGURE_KEYS: readonly FigureKey[] = ['socketOpen', 'firstInterim', 'firstFinal', 'tornDown', 'hotKey'];

export type StartKind = 'cold' | 'warm';

export interface LatencyEntry {
  /** Tells a later amendment (a teardown reported after the stop) which entry it belongs to. */
  id: string;
  /** When the dictation was started (milliseconds since the epoch). */
  at: number;
  /** Whether the start opened a new connection or resumed an open one; null when unknown. */
  start: StartKind | null;
  /** Each figure that was measured; a missing one was not. */
  ms: Partial<Record<FigureKey, number>>;
}

interface StoredLog {
  version: typeof LATENCY_LOG_VERSION;
  entries: LatencyEntry[];
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

const isDuration = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;

/** One stored entry, or null when it is not a well-formed one. */
function readEntry(value: unknown): LatencyEntry | null {
  if (!isRecord(value)) return null;
  const { id, at, start, ms } = value;
  if (typeof id !== 'string' || id === '' || typeof at !== 'number' || !Number.isFinite(at) || !isRecord(ms)) return null;
  if (start !== null && start !== 'cold' && start !== 'warm') return null;
  const figures: Partial<Record<FigureKey, number>> = {};
  for (const key of FIGURE_KEYS) {
    const figure = ms[key];
    if (figure === undefined) continue;
    if (!isDuration(figure)) return null;
    figures[key] = Math.round(figure);
  }
  return { id, at, start, ms: figures };
}

/**
 * The entries of a stored value, oldest first. Anything that is not our envelope reads as empty;
 * inside it, an entry that is not well formed is left out and the others kept.
 */
export function parseLatencyLog(raw: string | null): LatencyEntry[] {
  if (raw === null || raw === '') return [];
  let value: unknown;
  try {
    value = JSON.parse(raw);
  } catch {
    return [];
  }
  if (!isRecord(value) || value.version !== LATENCY_LOG_VERSION || !Array.isArray(value.entries)) return [];
  const entries: LatencyEntry[] = [];
  for (const item of value.entries) {
    const entry = readEntry(item);
    if (entry) entries.push(entry);
  }
  return entries.slice(-LATENCY_LOG_LIMIT);
}

export function serializeLatencyLog(entries: readonly LatencyEntry[]): string {
  const log: StoredLog = { version: LATENCY_LOG_VERSION, entries: entries.slice(-LATENCY_LOG_LIMIT) };
  return JSON.stringify(log);
}

/**
 * The log with `entry` in it: an entry with the same id is replaced where it stands, a new one is
 * appended; only the newest `LATENCY_LOG_LIMIT` are kept.
 */
export function putEntry(entries: readonly LatencyEntry[], entry: LatencyEntry): LatencyEntry[] {
  const index = entries.findIndex((e) => e.id === entry.id);
  const next = index >= 0 ? entries.map((e, i) => (i === index ? entry : e)) : [...entries, entry];
  return next.slice(-LATENCY_LOG_LIMIT);
}
