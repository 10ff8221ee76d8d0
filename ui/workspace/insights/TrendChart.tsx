/** One reviewer's weekly median minutes per report, drawn as plain SVG at its exact geometry. */
import type { Trend } from '../../services/insights';
import { Empty } from './parts';
import { TREND_HEIGHT, TREND_MARGIN, TREND_WIDTH, trendGeometry } from './trendGeometry';

export function TrendChart({ trend }: { trend: Trend }) {
  const geometry = trendGeometry(trend.series, trend.first_quorix_use);
  if (!geometry) return <Empty>No trend data</Empty>;
  const { left, right, top, bottom } = TREND_MARGIN;
  const axisY = TREND_HEIGHT - bottom;
  const path = geometry.points.map((p, i) => `${i === 0 ? 'M' : 'L'}${p.x.toFixed(1)},${p.y.toFixed(1)}`).join(' ');
  return (
    <svg
      viewBox={`0 0 ${TREND_WIDTH} ${TREND_HEIGHT}`}
      width={TREND_WIDTH}
      height={TREND_HEIGHT}
      className="max-w-full text-accent"
      role="img"
      aria-label="Weekly median minutes per report"
    >
      {geometry.grid.map((line) => (
        <g key={line.label + line.y}>
          <line
            x1={left}
            x2={TREND_WIDTH - right}
            y1={line.y}
            y2={line.y}
            stroke="var(--qf-border)"
            strokeDasharray={line.dashed ? '3 3' : undefined}
          />
          <text x={left - 6} y={line.y + 3} textAnchor="end" fontSize={10} fill="var(--qf-muted)">
            {line.label}
          </text>
        </g>
      ))}
      {geometry.markerX !== null && (
        <g data-testid="first-use-marker">
          <line x1={geometry.markerX} x2={geometry.markerX} y1={top} y2={axisY} stroke="#6366f1" strokeDasharray="4 3" />
          <text x={geometry.markerX + 4} y={top + 8} fontSize={10} fill="#6366f1">
            first Quorix use
          </text>
        </g>
      )}
      <path d={path} fill="none" stroke="currentColor" strokeWidth={2} strokeLinejoin="round" />
      {geometry.points.map((point) => (
        <circle key={point.index} cx={point.x} cy={point.y} r={3.5} fill="currentColor">
          <title>{point.tooltip}</title>
        </circle>
      ))}
      <text x={left} y={TREND_HEIGHT - 6} fontSize={10} fill="var(--qf-muted)">
        {geometry.firstWeek}
      </text>
      <text x={TREND_WIDTH - right} y={TREND_HEIGHT - 6} textAnchor="end" fontSize={10} fill="var(--qf-muted)">
        {geometry.lastWeek}
      </text>
    </svg>
  );
}
