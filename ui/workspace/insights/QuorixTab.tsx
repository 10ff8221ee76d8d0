/** The tab "On Quorix": QC reviews saved with this program. */
import {
  insightsService,
  type AdoptionWeek,
  type ChangeTypeCount,
  type CriticFailures,
  type Heatmap as HeatmapData,
  type QuorixKpis,
  type QuorixUser,
} from '../../services/insights';
import { barScale, formatCount, formatIst, formatNumber, formatWeek } from './insightsFormat';
import { Heatmap } from './Heatmap';
import { BarRow, Empty, Failure, KpiCard, KpiGrid, Loading, Panel } from './parts';
import { SortableTable, type Column } from './SortableTable';
import { useLoad } from './useLoad';

interface QuorixData {
  kpis: QuorixKpis;
  users: QuorixUser[];
  adoption: AdoptionWeek[];
  changeTypes: ChangeTypeCount[];
  heatmap: HeatmapData;
  failures: CriticFailures;
}

export const CRITIC_WINDOW_DAYS = 30;
export const CRITIC_REASONS = 10;

async function loadQuorix(): Promise<QuorixData> {
  const [kpis, users, adoption, changeTypes, heatmap, failures] = await Promise.all([
    insightsService.getQuorixKpis(),
    insightsService.getQuorixUsers(),
    insightsService.getQuorixAdoption(),
    insightsService.getQuorixChangeTypes(),
    insightsService.getQuorixHeatmap(),
    insightsService.getQuorixCriticFailures(CRITIC_WINDOW_DAYS, CRITIC_REASONS),
  ]);
  return { kpis, users, adoption, changeTypes, heatmap, failures };
}

const USER_COLUMNS: Column<QuorixUser>[] = [
  { key: 'email', label: 'Email', sortValue: (u) => u.email, render: (u) => <span className="font-medium">{u.email}</span> },
  { key: 'reviews', label: 'Reviews', align: 'right', sortValue: (u) => u.reviews, render: (u) => formatCount(u.reviews) },
  { key: 'week', label: 'Last 7d', align: 'right', sortValue: (u) => u.reviews_week, render: (u) => formatCount(u.reviews_week) },
  { key: 'iters', label: 'Avg iters', align: 'right', sortValue: (u) => u.avg_iterations, render: (u) => formatNumber(u.avg_iterations, 2) },
  { key: 'pass', label: 'Pass %', align: 'right', sortValue: (u) => u.critic_pass_pct, render: (u) => formatNumber(u.critic_pass_pct, 1) },
  { key: 'top', label: 'Top change', sortValue: (u) => u.top_change_type, render: (u) => u.top_change_type ?? '—' },
  { key: 'last', label: 'Last used', sortValue: (u) => u.last_used, render: (u) => <span className="whitespace-nowrap text-muted">{formatIst(u.last_used)}</span> },
];

function ChangeTypes({ items }: { items: ChangeTypeCount[] }) {
  if (items.length === 0) return <Empty>No data</Empty>;
  const scale = barScale(items.map((i) => i.count), 1);
  return (
    <ul className="flex flex-col gap-2">
      {items.map((item) => (
        <BarRow key={item.change_type} label={item.change_type} count={item.count} scale={scale} />
      ))}
    </ul>
  );
}

function Adoption({ weeks }: { weeks: AdoptionWeek[] }) {
  if (weeks.length === 0) return <Empty>No data</Empty>;
  return (
    <ul className="flex flex-col divide-y divide-line">
      {weeks.map((week) => (
        <li key={week.week} className="flex items-center justify-between py-1.5 text-caption">
          <span className="font-medium">{`w/ ${formatWeek(week.week)}`}</span>
          <span className="tabular-nums text-muted">{`${formatCount(week.distinct_users)} users · ${formatCount(week.reviews)} reviews`}</span>
        </li>
      ))}
    </ul>
  );
}

function Failures({ data }: { data: CriticFailures }) {
  if (data.top_reasons.length === 0) return <Empty>{`No critic failures in the last ${data.window_days} days. Good run.`}</Empty>;
  const scale = barScale(data.top_reasons.map((r) => r.count));
  return (
    <ul className="flex flex-col gap-3">
      {data.top_reasons.map((reason) => (
        <li key={reason.reason} data-testid="critic-reason">
          <div className="flex items-baseline justify-between gap-2 text-caption">
            <span className="font-medium">{reason.reason}</span>
            <span className="tabular-nums text-muted">
              {formatCount(reason.count)}
              {reason.count_failed > 0 && ` (${formatCount(reason.count_failed)} failed)`}
            </span>
          </div>
          <div className="mt-1 h-1.5 overflow-hidden rounded-full bg-surface-2" role="presentation">
            <div className="h-full rounded-full bg-amber-500" style={{ width: `${scale > 0 ? (100 * reason.count) / scale : 0}%` }} />
          </div>
          {reason.sample && <p className="mt-1 truncate text-caption text-muted" title={reason.sample}>{`e.g. ${reason.sample}`}</p>}
        </li>
      ))}
    </ul>
  );
}

export function QuorixTab({ onOpenUser }: { onOpenUser(email: string): void }) {
  const load = useLoad('quorix', loadQuorix);
  if (load.status === 'loading') return <Loading />;
  if (load.status === 'error') return <Failure message={load.error} />;
  const { kpis, users, adoption, changeTypes, heatmap, failures } = load.data;
  return (
    <div className="flex flex-col gap-4">
      <KpiGrid>
        <KpiCard label="Reviews today" value={formatCount(kpis.quorix_today)} testId="kpi-reviews-today" />
        <KpiCard label="Reviews this week" value={formatCount(kpis.quorix_week)} testId="kpi-reviews-week" />
        <KpiCard label="Critic pass" value={formatNumber(kpis.critic_pass_pct, 1, '%')} sub="all-time" testId="kpi-critic-pass" />
        <KpiCard label="Avg iterations / review" value={formatNumber(kpis.avg_iterations, 2)} sub="lower = better tool fit" />
        <KpiCard label="Active users (7d)" value={formatCount(kpis.active_users_week)} />
        <KpiCard label="Lifetime users" value={formatCount(kpis.lifetime_users)} />
        <KpiCard label="Reviews last 30d" value={formatCount(kpis.quorix_month)} />
        <KpiCard label="Reviews all-time" value={formatCount(kpis.quorix_total)} testId="kpi-reviews-total" />
      </KpiGrid>
      <Panel title="Per-user activity on Quorix" note="(click a row for full history)">
        <SortableTable
          label="Per-user activity on Quorix"
          columns={USER_COLUMNS}
          rows={users}
          initialSort={{ key: 'reviews', direction: 'desc' }}
          rowKey={(u) => u.email}
          onRowClick={(u) => onOpenUser(u.email)}
          empty={<Empty>No data</Empty>}
        />
      </Panel>
      <div className="grid grid-cols-1 gap-4 xl:grid-cols-2">
        <Panel title="Change-type mix">
          <ChangeTypes items={changeTypes} />
        </Panel>
        <Panel title="Adoption (weekly)">
          <Adoption weeks={adoption} />
        </Panel>
      </div>
      <Panel
        title="Top critic-failure reasons"
        note={`(last ${failures.window_days}d — ${formatCount(failures.reviews_failed)} of ${formatCount(failures.reviews_in_window)} reviews failed)`}
      >
        <Failures data={failures} />
      </Panel>
      <Panel
        title="When Quorix is used — IST heatmap"
        aside={
          <span className="flex gap-3 text-caption text-muted">
            <span>Hours: 00 → 23 IST</span>
            <span>{`Max: ${formatCount(heatmap.max_count)} reviews/hour`}</span>
          </span>
        }
      >
        <Heatmap data={heatmap} />
        <p className="mt-3 text-caption text-muted">
          Each cell = saved Quorix reviews in that day-of-week × hour-of-day bucket (IST), all-time.
        </p>
      </Panel>
    </div>
  );
}
