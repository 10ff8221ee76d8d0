/** Per-section fidelity as bars: how much of each section survived into the submitted report. */
import type { Fidelity } from '../../services/insights';
import { cn } from '../../core/ui';
import { fidelityTone, sectionBars } from './insightsFormat';
import { Empty, TONE_BAR } from './parts';

export function SectionBars({ bySection, compared }: { bySection: Fidelity['team']['by_section']; compared: number }) {
  const bars = sectionBars(bySection, compared);
  if (bars.length === 0) return <Empty>No section data</Empty>;
  return (
    <ul className="flex flex-col gap-2">
      {bars.map((bar) => (
        <li key={bar.name} className="grid grid-cols-[minmax(8rem,16rem)_1fr_3rem_auto] items-center gap-3 text-caption" title={bar.tooltip}>
          <span className="truncate font-medium">{bar.name}</span>
          <span className="h-2 overflow-hidden rounded-full bg-surface-2" role="presentation">
            <span
              className={cn('block h-full rounded-full', TONE_BAR[fidelityTone(bar.pct)], bar.pct === 0 && 'opacity-30')}
              style={{ width: `${Math.max(0, Math.min(100, bar.pct))}%` }}
            />
          </span>
          <span className={cn('text-right tabular-nums', bar.pct === 0 && 'opacity-50')}>{`${bar.pct.toFixed(0)}%`}</span>
          <span className="whitespace-nowrap tabular-nums text-muted">
            {`n=${bar.n}`}
            {bar.coverage !== null && ` (${bar.coverage}%)`}
          </span>
        </li>
      ))}
    </ul>
  );
}
