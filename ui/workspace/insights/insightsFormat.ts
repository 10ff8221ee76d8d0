/**
 * How the insights show their figures: numbers, IST times, table order, bar scales, colours by
 * threshold and labels. Plain functions; the screens only render what these give.
 */
import { parseTimestamp } from '../../core/records/time';

export const MISSING = '—';
export const IST = 'Asia/Kolkata';
const LOCALE = 'en-IN';

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** A number with a fixed number of decimals and an optional suffix; "—" when missing. */
export function formatNumber(value: number | null | undefined, decimals = 0, suffix = ''): string {
  return isNumber(value) ? `${value.toFixed(decimals)}${suffix}` : MISSING;
}

/** A count with the locale's digit grouping; "—" when missing. */
export function formatCount(value: number | null | undefined): string {
  return isNumber(value) ? value.toLocaleString(LOCALE) : MISSING;
}

const istDateTime = new Intl.DateTimeFormat(LOCALE, { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit', timeZone: IST });
const istHour = new Intl.DateTimeFormat(LOCALE, { hour: '2-digit', hourCycle: 'h23', timeZone: IST });
const istWeek = new Intl.DateTimeFormat(LOCALE, { day: '2-digit', month: 'short', timeZone: IST });

function formatWith(format: Intl.DateTimeFormat, value: string | null | undefined): string {
  if (!value) return MISSING;
  const date = parseTimestamp(value);
  return date ? format.format(date) : value;
}

/** "16 Dec, 02:30 pm" in IST; "—" when missing, the raw text when unreadable. */
export function formatIst(value: string | null | undefined): string {
  return formatWith(istDateTime, value);
}

/** The hour of an hourly bucket in IST, two digits ("09"). */
export function formatIstHour(value: string | null | undefined): string {
  return formatWith(istHour, value);
}

/** A week as two-digit day and short month in IST ("14 Dec"). */
export function formatWeek(value: string | null | undefined): string {
  return formatWith(istWeek, value);
}

export type SortDirection = 'asc' | 'desc';
export interface SortState<K extends string> {
  key: K;
  direction: SortDirection;
}

/** A header click: the same column flips its direction; a new column starts descending. */
export function nextSort<K extends string>(current: SortState<K>, key: K): SortState<K> {
  if (current.key === key) return { key, direction: current.direction === 'asc' ? 'desc' : 'asc' };
  return { key, direction: 'desc' };
}

const isMissing = (value: unknown) => value === null || value === undefined || value === '' || (typeof value === 'number' && Number.isNaN(value));
const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

/**
 * Rows in the order of one column: numbers numerically, everything else as locale-aware text;
 * missing values last in both directions. Equal values keep their order.
 */
export function sortRows<T>(rows: readonly T[], value: (row: T) => unknown, direction: SortDirection): T[] {
  const sign = direction === 'asc' ? 1 : -1;
  return rows
    .map((row, index) => ({ row, index, v: value(row) }))
    .sort((a, b) => {
      const aMissing = isMissing(a.v);
      const bMissing = isMissing(b.v);
      if (aMissing || bMissing) return aMissing === bMissing ? a.index - b.index : aMissing ? 1 : -1;
      const order = typeof a.v === 'number' && typeof b.v === 'number' ? a.v - b.v : collator.compare(String(a.v), String(b.v));
      return order !== 0 ? sign * order : a.index - b.index;
    })
    .map((entry) => entry.row);
}

/** The scale of a bar list: its largest count, at least `floor`. */
export function barScale(counts: readonly number[], floor = 0): number {
  return Math.max(floor, ...counts.filter(isNumber));
}

/** A bar's length in per cent of its scale (0 when the scale is 0). */
export function barPercent(count: number, scale: number): number {
  return scale > 0 ? Math.max(0, Math.min(100, (100 * count) / scale)) : 0;
}

/** The opacity of a heat-map cell with `n` reviews in a map whose busiest cell has `max`; 0 for none. */
export function heatOpacity(n: number, max: number): number {
  if (!(n > 0) || !(max > 0)) return 0;
  return Math.min(1, 0.15 + (0.85 * Math.log(n + 1)) / Math.log(max + 1));
}

export function heatColor(n: number, max: number): string {
  const a = heatOpacity(n, max);
  return a === 0 ? 'transparent' : `rgba(99, 102, 241, ${a.toFixed(3)})`;
}

/** "Tue 14:00 IST — 3 reviews". */
export function heatTooltip(day: string, hour: number, n: number): string {
  return `${day} ${String(hour).padStart(2, '0')}:00 IST — ${n} ${n === 1 ? 'review' : 'reviews'}`;
}

export type Tone = 'green' | 'lime' | 'amber' | 'orange' | 'red' | 'muted';

/**
 * Minutes saved per report. Positive means QC became faster and is shown as a reduction ("−2.3",
 * green); negative as an increase ("+1.0", red); zero as "+0.0".
 */
export function minutesSaved(value: number | null | undefined): { text: string; tone: Tone } {
  if (!isNumber(value)) return { text: MISSING, tone: 'muted' };
  if (value > 0) return { text: `−${value.toFixed(1)}`, tone: 'green' };
  if (value < 0) return { text: `+${Math.abs(value).toFixed(1)}`, tone: 'red' };
  return { text: `+${value.toFixed(1)}`, tone: 'muted' };
}

/** Section and user fidelity, in per cent. */
export function fidelityTone(pct: number | null | undefined): Tone {
  if (!isNumber(pct)) return 'muted';
  if (pct >= 85) return 'green';
  if (pct >= 60) return 'lime';
  if (pct >= 30) return 'amber';
  return 'red';
}

/** Per-section similarity of one comparison, in per cent. */
export function similarityTone(pct: number | null | undefined): Tone {
  if (!isNumber(pct)) return 'muted';
  if (pct >= 97) return 'green';
  if (pct >= 85) return 'lime';
  if (pct >= 60) return 'amber';
  if (pct >= 30) return 'orange';
  return 'red';
}

const VERDICTS: Record<string, string> = {
  near_identical: 'Submitted as-is',
  minor_edits: 'Minor edits',
  moderate_edits: 'Moderate edits',
  heavy_edits: 'Heavy edits',
  rewritten: 'Rewritten',
};

/** A comparison's verdict as a label; anything unknown reads as the strongest, "Rewritten". */
export function verdictLabel(verdict: string | null | undefined): string {
  return (verdict && Object.hasOwn(VERDICTS, verdict) ? VERDICTS[verdict] : undefined) ?? 'Rewritten';
}

/** The two largest verdicts of a breakdown: "near identical:12 · minor edits:4". */
export function topVerdicts(breakdown: Record<string, number>): string {
  return Object.entries(breakdown)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 2)
    .map(([verdict, n]) => `${verdict.replace('_', ' ')}:${n}`)
    .join(' · ');
}

/** A bridge tier in words. */
export function tierLabel(tier: string | null | undefined): string {
  if (tier === 'tier1_patient_id') return 'tier1 (patient ID)';
  if (tier === 'tier2_time_window') return 'tier2 (time window)';
  return tier ?? MISSING;
}

/** A message for a failed load: the error's own text, else the fallback. */
export function failureText(error: unknown, fallback = 'Failed to load'): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

/** Users with fewer bridged reviews than this are "low sample": faded, or hidden on request. */
export const LOW_SAMPLE = 5;

export function isLowSample(row: { bridged_count: number }): boolean {
  return row.bridged_count < LOW_SAMPLE;
}

export function visibleImpactRows<T extends { bridged_count: number }>(rows: readonly T[], hideLowSample: boolean): T[] {
  return hideLowSample ? rows.filter((row) => !isLowSample(row)) : [...rows];
}

export interface SectionBar {
  name: string;
  n: number;
  /** The section's average similarity in per cent; 0 when unknown. */
  pct: number;
  /** Share of the compared reviews that have the section; null when every one has it. */
  coverage: number | null;
  tooltip: string;
}

/** The team's sections that occur at least once, most frequent first. */
export function sectionBars(bySection: Record<string, { n: number; avg_similarity_pct: number | null }>, compared: number): SectionBar[] {
  return Object.entries(bySection)
    .filter(([, section]) => section.n >= 1)
    .sort((a, b) => b[1].n - a[1].n)
    .map(([name, section]) => {
      const coverage = compared > 0 ? Math.round((100 * section.n) / compared) : 0;
      return {
        name,
        n: section.n,
        pct: section.avg_similarity_pct ?? 0,
        coverage: section.n < compared ? coverage : null,
        tooltip: `Found in ${section.n} of ${compared} reviews (${coverage}% coverage)`,
      };
    });
}

/** The estimate of hours saved this month: "+3.5h (est)"; empty without an estimate. */
export function hoursEstimate(hours: number | null | undefined): string {
  if (!isNumber(hours)) return '';
  return `${hours >= 0 ? '+' : ''}${hours.toFixed(1)}h (est)`;
}
