/**
 * The geometry of one reviewer's weekly time-per-report chart: which weeks are drawn, where, the
 * grid lines and the marker at the first use of the program.
 */
import { parseTimestamp } from '../../core/records/time';
import type { TrendWeek } from '../../services/insights';
import { formatWeek } from './insightsFormat';

export const TREND_WIDTH = 720;
export const TREND_HEIGHT = 140;
export const TREND_MARGIN = { top: 12, right: 12, bottom: 22, left: 36 };

export interface TrendPoint {
  index: number;
  x: number;
  y: number;
  tooltip: string;
}

export interface TrendGridLine {
  y: number;
  label: string;
  dashed: boolean;
}

export interface TrendGeometry {
  points: TrendPoint[];
  grid: TrendGridLine[];
  /** The x of the marker at the week nearest the first use, when that is known. */
  markerX: number | null;
  firstWeek: string;
  lastWeek: string;
}

/** The weeks that are drawn: those with a median and at least one report. */
function plotted(series: readonly TrendWeek[]): number[] {
  return series.flatMap((week, index) => (week.median_minutes !== null && week.n_reports > 0 ? [index] : []));
}

/** The index of the week whose start is nearest to `when`; null when `when` cannot be read. */
export function nearestWeek(series: readonly TrendWeek[], when: string | null): number | null {
  const target = when ? parseTimestamp(when) : null;
  if (!target) return null;
  let best: number | null = null;
  let bestDistance = Infinity;
  series.forEach((week, index) => {
    const start = parseTimestamp(week.week);
    if (!start) return;
    const distance = Math.abs(start.getTime() - target.getTime());
    if (distance < bestDistance) {
      bestDistance = distance;
      best = index;
    }
  });
  return best;
}

/** Null when no week can be drawn ("No trend data"). */
export function trendGeometry(series: readonly TrendWeek[], firstUse: string | null): TrendGeometry | null {
  const drawn = plotted(series);
  if (drawn.length === 0) return null;
  const { top, right, bottom, left } = TREND_MARGIN;
  const innerWidth = TREND_WIDTH - left - right;
  const innerHeight = TREND_HEIGHT - top - bottom;

  const xMin = Math.min(0, drawn[0]);
  const xMax = Math.max(drawn[drawn.length - 1], series.length - 1);
  // A single week stands in the middle rather than dividing by zero.
  const x = (index: number) => (xMax === xMin ? left + innerWidth / 2 : left + ((index - xMin) / (xMax - xMin)) * innerWidth);

  const largest = Math.max(...drawn.map((i) => series[i].median_minutes as number));
  const yMax = 1.15 * largest;
  const y = (value: number) => (yMax > 0 ? top + innerHeight - (value / yMax) * innerHeight : top + innerHeight);

  const points = drawn.map((index) => {
    const week = series[index];
    const median = week.median_minutes as number;
    return {
      index,
      x: x(index),
      y: y(median),
      tooltip: `${formatWeek(week.week)}: median ${median.toFixed(1)} min (n=${week.n_reports})`,
    };
  });
  const grid = [0, yMax / 2, yMax].map((value, i) => ({ y: y(value), label: `${Math.round(value)}m`, dashed: i > 0 }));
  const marker = nearestWeek(series, firstUse);
  return {
    points,
    grid,
    markerX: marker === null ? null : x(marker),
    firstWeek: formatWeek(series[0].week),
    lastWeek: formatWeek(series[series.length - 1].week),
  };
}
