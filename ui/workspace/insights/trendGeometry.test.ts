import { describe, expect, it } from 'vitest';
import type { TrendWeek } from '../../services/insights';
import { TREND_HEIGHT, TREND_MARGIN, TREND_WIDTH, nearestWeek, trendGeometry } from './trendGeometry';

const LEFT = TREND_MARGIN.left;
const RIGHT_EDGE = TREND_WIDTH - TREND_MARGIN.right;
const BOTTOM_EDGE = TREND_HEIGHT - TREND_MARGIN.bottom;
const INNER_HEIGHT = BOTTOM_EDGE - TREND_MARGIN.top;

/** Weeks starting on Mondays (IST) from 2026-09-07 on. */
function weeks(values: Array<[number | null, number]>): TrendWeek[] {
  const first = Date.parse('2026-09-06T18:30:00.000Z');
  return values.map(([median, n], i) => ({ week: new Date(first + i * 7 * 86_400_000).toISOString(), median_minutes: median, n_reports: n }));
}

describe('the trend chart', () => {
  it('has nothing to draw without a week that has a median and reports', () => {
    expect(trendGeometry([], null)).toBeNull();
    expect(trendGeometry(weeks([[null, 3], [12, 0]]), null)).toBeNull();
  });

  it('spans the scale over every week, plots only weeks with data and tops out at 1.15 times the largest median', () => {
    const series = weeks([[null, 0], [10, 2], [20, 5], [null, 0], [8, 1]]);
    const geometry = trendGeometry(series, null)!;
    expect(geometry.points.map((p) => p.index)).toEqual([1, 2, 4]);
    // Five weeks over the inner width: index 1 is a quarter of the way.
    expect(geometry.points[0].x).toBeCloseTo(LEFT + (RIGHT_EDGE - LEFT) / 4);
    expect(geometry.points[2].x).toBeCloseTo(RIGHT_EDGE);
    // The largest median (20) stands at 1/1.15 of the height.
    expect(geometry.points[1].y).toBeCloseTo(BOTTOM_EDGE - INNER_HEIGHT / 1.15);
    expect(geometry.grid).toEqual([
      { y: BOTTOM_EDGE, label: '0m', dashed: false },
      { y: BOTTOM_EDGE - INNER_HEIGHT / 2, label: '12m', dashed: true },
      { y: TREND_MARGIN.top, label: '23m', dashed: true },
    ]);
    expect(geometry.points[0].tooltip).toMatch(/^14 Sept?: median 10\.0 min \(n=2\)$/);
    expect(geometry.firstWeek).toMatch(/^07 Sep/);
    expect(geometry.lastWeek).toMatch(/^05 Oct/);
  });

  it('puts a single week in the middle', () => {
    const geometry = trendGeometry(weeks([[6, 1]]), null)!;
    expect(geometry.points[0].x).toBeCloseTo((LEFT + RIGHT_EDGE) / 2);
  });

  it('marks the week nearest to the first use, and nothing when the first use is unknown', () => {
    const series = weeks([[5, 1], [6, 1], [7, 1], [8, 1]]);
    // Two days after the start of the third week.
    const firstUse = new Date(Date.parse(series[2].week) + 2 * 86_400_000).toISOString();
    expect(nearestWeek(series, firstUse)).toBe(2);
    expect(trendGeometry(series, firstUse)!.markerX).toBeCloseTo(LEFT + ((RIGHT_EDGE - LEFT) * 2) / 3);
    expect(trendGeometry(series, null)!.markerX).toBeNull();
    expect(trendGeometry(series, 'garbage')!.markerX).toBeNull();
  });
});
