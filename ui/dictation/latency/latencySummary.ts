/**
 * What the latency log says to a radiologist: per figure the median and the 95th percentile over
 * the dictations that measured it, the last cold and the last warm start, and a plain line for
 * each figure that is slow.
 *
 * Percentiles use the nearest-rank method: the p-th percentile of n sorted values is the value at
 * rank ceil(p / 100 × n) (1-based). It is always one of the measured values, so the median of an
 * even count is the lower of the two middle values, and the 95th percentile of fewer than 20
 * values is the largest.
 */
import { FIGURE_KEYS, type FigureKey, type LatencyEntry, type StartKind } from './latencyLog';

export interface FigureInfo {
  key: FigureKey;
  /** What the figure measures, in the user's words. */
  name: string;
  /** The metric's technical label, as the usage events name it. */
  label: string;
  /** Above this many milliseconds the figure counts as slow. */
  slowAboveMs: number;
}

/**
 * The thresholds: connecting should take well under a second; the first words depend on when the
 * radiologist starts speaking, and a finished phrase on how long it is, so theirs are wider; a stop
 * should free the microphone at once; the panel should show that it records within half a second
 * of the Option taps (the connection is not part of that step: the panel shows the recording while
 * it connects).
 */
export const FIGURES: Record<FigureKey, FigureInfo> = {
  socketOpen: { key: 'socketOpen', name: 'Connecting to the speech service', label: 'press→socket-open', slowAboveMs: 1000 },
  firstInterim: { key: 'firstInterim', name: 'First words on screen', label: 'press→first-interim', slowAboveMs: 2500 },
  firstFinal: { key: 'firstFinal', name: 'First finished phrase', label: 'press→first-final', slowAboveMs: 6000 },
  tornDown: { key: 'tornDown', name: 'Stopping dictation', label: 'stop→torn-down', slowAboveMs: 1000 },
  hotKey: { key: 'hotKey', name: 'Option keys to recording', label: 'option-tap→recording', slowAboveMs: 500 },
};

/** The nearest-rank percentile of `values` (any order); null when there are none. */
export function nearestRank(values: readonly number[], percentile: number): number | null {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  // Multiplying first keeps whole ranks exact (95 × 20 / 100 is 19, not 19.000000000000004).
  const rank = Math.ceil((percentile * sorted.length) / 100);
  return sorted[Math.min(Math.max(rank, 1), sorted.length) - 1];
}

/** "640 ms" under a second, "1.4 s" from a second up. */
export function formatDuration(ms: number): string {
  const whole = Math.round(ms);
  if (whole < 1000) return `${whole} ms`;
  // Rounded in tenths first: 1450 ms is 1.5 s, where toFixed alone would give 1.4 (1.45 is stored just below).
  return `${(Math.round(whole / 100) / 10).toFixed(1)} s`;
}

export interface FigureSummary {
  key: FigureKey;
  name: string;
  label: string;
  /** How many dictations measured it. */
  count: number;
  median: number | null;
  p95: number | null;
}

export interface StartSummary {
  kind: StartKind;
  at: number;
  /** The start's connecting time (cold starts only) and its first words, when measured. */
  socketOpen: number | null;
  firstInterim: number | null;
}

export interface LatencySummary {
  /** How many dictations the log holds. */
  count: number;
  figures: FigureSummary[];
  lastCold: StartSummary | null;
  lastWarm: StartSummary | null;
  slowLines: string[];
}

function lastStart(entries: readonly LatencyEntry[], kind: StartKind): StartSummary | null {
  for (let i = entries.length - 1; i >= 0; i--) {
    const entry = entries[i];
    if (entry.start !== kind) continue;
    return { kind, at: entry.at, socketOpen: entry.ms.socketOpen ?? null, firstInterim: entry.ms.firstInterim ?? null };
  }
  return null;
}

/** The cause of each slow figure, as the line after "took 1.4 s: ". */
const CAUSES: Record<FigureKey, string> = {
  socketOpen: 'the speech service was slow to answer',
  firstInterim: 'the speech service was slow to send back text (or the dictation began with a pause)',
  firstFinal: 'the speech service was slow to confirm the words (or the first phrase was long)',
  tornDown: 'closing the connection to the speech service was slow',
  hotKey: 'this computer was busy and slow to react',
};

const SUBJECTS: Record<FigureKey, string> = {
  socketOpen: 'Starting dictation',
  firstInterim: 'The first words',
  firstFinal: 'The first finished phrase',
  tornDown: 'Stopping dictation',
  hotKey: 'Starting with the Option keys',
};

const isSlow = (key: FigureKey, ms: number | null | undefined): ms is number => typeof ms === 'number' && ms > FIGURES[key].slowAboveMs;

/**
 * One line per slow figure. The latest dictation speaks first ("took"); when it was fine but the
 * median is slow, the line says what is usual ("usually takes").
 */
function slowLines(entries: readonly LatencyEntry[], figures: readonly FigureSummary[]): string[] {
  const latest = entries[entries.length - 1];
  if (!latest) return [];
  const lines: string[] = [];
  for (const figure of figures) {
    const { key } = figure;
    const recent = latest.ms[key];
    if (isSlow(key, recent)) {
      lines.push(`${SUBJECTS[key]} took ${formatDuration(recent)}: ${CAUSES[key]}`);
    } else if (isSlow(key, figure.median)) {
      lines.push(`${SUBJECTS[key]} usually takes ${formatDuration(figure.median)}: ${CAUSES[key]}`);
    }
  }
  return [...lines.values()];
}

export function summarizeLatency(entries: readonly LatencyEntry[]): LatencySummary {
  const figures = FIGURE_KEYS.map((key): FigureSummary => {
    const values = entries.flatMap((entry) => (entry.ms[key] === undefined ? [] : [entry.ms[key]]));
    const { name, label } = FIGURES[key];
    return { key, name, label, count: values.length, median: nearestRank(values, 50), p95: nearestRank(values, 95) };
  });
  return {
    count: entries.length,
    figures,
    lastCold: lastStart(entries, 'cold'),
    lastWarm: lastStart(entries, 'warm'),
    slowLines: slowLines(entries, figures),
  };
}
