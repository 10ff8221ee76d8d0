/** Saved reviews by weekday and hour of day in IST, as a plain grid of shaded cells. */
import type { Heatmap as HeatmapData } from '../../services/insights';
import { heatColor, heatTooltip } from './insightsFormat';
import { Empty } from './parts';

export const HEAT_COLUMN_PX = 18;

export function Heatmap({ data }: { data: HeatmapData }) {
  if (data.max_count <= 0) return <Empty>No data</Empty>;
  const columns = `3rem repeat(${data.hours.length}, ${HEAT_COLUMN_PX}px)`;
  return (
    <div className="overflow-x-auto">
      <div role="grid" aria-label="Reviews by day and hour (IST)" className="inline-grid gap-[2px]" style={{ gridTemplateColumns: columns }}>
        <div role="row" className="contents">
          <span role="columnheader" />
          {data.hours.map((hour) => (
            <span key={hour} role="columnheader" className="text-center text-[10px] tabular-nums text-muted">
              {hour % 3 === 0 ? String(hour).padStart(2, '0') : ''}
            </span>
          ))}
        </div>
        {data.days.map((day, d) => (
          <div role="row" key={day} className="contents">
            <span role="rowheader" className="pr-2 text-right text-caption leading-[18px] text-muted">
              {day}
            </span>
            {data.hours.map((hour, h) => {
              const n = data.grid[d]?.[h] ?? 0;
              const tip = heatTooltip(day, hour, n);
              return (
                <span
                  key={hour}
                  role="gridcell"
                  aria-label={tip}
                  title={tip}
                  data-day={day}
                  data-hour={hour}
                  data-count={n}
                  className="h-[18px] rounded-[3px] border border-line/40"
                  style={{ background: heatColor(n, data.max_count) }}
                />
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}
