/**
 * What the dashboard's cards show, as plain functions: relative ages, the week-over-week badge,
 * the modality mix and the small trend chart.
 */
import { parseTimestamp } from '../../core/records/time';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "Just now", "5m ago", "3h ago", "2d ago"; "Unknown" when missing or unreadable. */
export function relativeAge(value: string | null | undefined, now: number = Date.now()): string {
  const date = value ? parseTimestamp(value) : null;
  if (!date) return 'Unknown';
  // A time slightly ahead of this machine's clock still reads as just now.
  const elapsed = Math.max(0, now - date.getTime());
  if (elapsed < MINUTE) return 'Just now';
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}m ago`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h ago`;
  return `${Math.floor(elapsed / DAY)}d ago`;
}

export interface WeekBadge {
  text: string;
  up: boolean;
}

/** The week-over-week badge: "+12.5%" going up (0 counts as up), "-20%" going down; none without a figure. */
export function weekBadge(pct: number | null): WeekBadge | null {
  if (pct === null || !Number.isFinite(pct)) return null;
  return pct >= 0 ? { text: `+${pct}%`, up: true } : { text: `${pct}%`, up: false };
}

export function weekCaption(pct: number | null): string {
  return weekBadge(pct) ? 'compared to the previous 7 days' : 'vs. last 7 days';
}

const MODALITY_COLORS: Record<string, string> = {
  CT: '#22c55e',
  MRI: '#3b82f6',
  USG: '#a855f7',
  US: '#a855f7',
  XRAY: '#f59e0b',
  XR: '#f59e0b',
  NM: '#ec4899',
};
/** Colours for any other modality, by its position in the list. */
const OTHER_COLORS = ['#06b6d4', '#f97316', '#14b8a6', '#8b5cf6', '#64748b'];

export interface ModalityShare {
  modality: string;
  count: number;
  /** Per cent of all counts, to the nearest whole number. */
  share: number;
  color: string;
}

const MIX_SHOWN = 4;

/**
 * The first four modalities as delivered, each with its share of the sum of every entry (also
 * the ones not shown). Empty when there is nothing to share out.
 */
export function modalityShares(mix: ReadonlyArray<{ modality: unknown; count: unknown }>): ModalityShare[] {
  const entries = mix.map((entry) => ({
    modality: typeof entry.modality === 'string' && entry.modality !== '' ? entry.modality : 'Other',
    count: typeof entry.count === 'number' && Number.isFinite(entry.count) && entry.count > 0 ? entry.count : 0,
  }));
  const total = entries.reduce((sum, entry) => sum + entry.count, 0);
  if (total === 0) return [];
  return entries.slice(0, MIX_SHOWN).map((entry, index) => ({
    ...entry,
    share: Math.round((100 * entry.count) / total),
    color: MODALITY_COLORS[entry.modality.toUpperCase()] ?? OTHER_COLORS[index % OTHER_COLORS.length],
  }));
}

export const SPARK_WIDTH = 120;
export const SPARK_HEIGHT = 48;
const SPARK_RANGE = 40;
const SPARK_FLOOR = 4;

/**
 * The points of the small area chart of daily counts: x spread evenly over the width, y from the
 * smallest to the largest count over 40 px, 4 px above the bottom. A single count is drawn as a
 * rise from 0; a flat series (range 0) sits at the bottom of its band.
 */
export function sparkPoints(counts: readonly number[]): Array<[number, number]> {
  const values = counts.filter((n) => Number.isFinite(n));
  if (values.length === 0) return [];
  const series = values.length === 1 ? [0, values[0]] : values;
  const min = Math.min(...series);
  const range = Math.max(...series) - min || 1;
  const step = SPARK_WIDTH / (series.length - 1);
  return series.map((value, i) => [i * step, SPARK_HEIGHT - SPARK_FLOOR - ((value - min) / range) * SPARK_RANGE]);
}

/** The outline of the area under the points, closed along the bottom edge. */
export function sparkArea(points: ReadonlyArray<[number, number]>): string {
  if (points.length === 0) return '';
  const line = points.map(([x, y]) => `${x.toFixed(1)},${y.toFixed(1)}`).join(' L');
  return `M${line} L${points[points.length - 1][0].toFixed(1)},${SPARK_HEIGHT} L${points[0][0].toFixed(1)},${SPARK_HEIGHT} Z`;
}
