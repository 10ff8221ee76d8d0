/** The tab "Corvane-wide QC": the whole QC team on the organisation's reporting platform. */
import { insightsService, type HourlyItem, type LeaderboardItem, type PlatformKpis } from '../../services/insights';
import { barScale, formatCount, formatIstHour, formatNumber } from './insightsFormat';
import { BarRow, Empty, Failure, KpiCard, KpiGrid, Loading, Panel } from './parts';
import { SortableTable, type Column } from './SortableTable';
import { useLoad } from './useLoad';

interface PlatformData {
  kpis: PlatformKpis;
  leaderboard: LeaderboardItem[];
  hourly: HourlyItem[];
}

async function loadPlatform(): Promise<PlatformData> {
  const [kpis, leaderboard, hourly] = await Promise.all([
    insightsService.getClickhouseKpis(),
    insightsService.getClickhouseLeaderboard(7, 30),
    insightsService.getClickhouseHourly(1),
  ]);
  return { kpis, leaderboard, hourly };
}

const LEADERBOARD_COLUMNS: Column<LeaderboardItem>[] = [
  {
    key: 'peep',
    label: 'QC peep',
    sortValue: (row) => row.name ?? row.email,
    render: (row) => (
      <div className="min-w-0">
        <div className="truncate font-medium">{row.name ?? row.email ?? '—'}</div>
        {row.email && row.name && <div className="truncate text-caption text-muted">{row.email}</div>}
      </div>
    ),
  },
  { key: 'reports', label: 'Reports (7d)', align: 'right', sortValue: (row) => row.reports, render: (row) => formatCount(row.reports) },
  { key: 'median', label: 'Median min', align: 'right', sortValue: (row) => row.median_minutes, render: (row) => formatNumber(row.median_minutes, 1) },
];

function Hourly({ items }: { items: HourlyItem[] }) {
  if (items.length === 0) return <Empty>No data</Empty>;
  const scale = barScale(items.map((item) => item.count), 1);
  return (
    <ul className="flex flex-col gap-1.5">
      {items.map((item, index) => (
        <BarRow key={`${item.hour}-${index}`} label={formatIstHour(item.hour)} count={item.count} scale={scale} />
      ))}
    </ul>
  );
}

export function PlatformTab() {
  const load = useLoad('platform', loadPlatform);
  if (load.status === 'loading') return <Loading />;
  if (load.status === 'error') return <Failure message={load.error} />;
  const { kpis, leaderboard, hourly } = load.data;
  return (
    <div className="flex flex-col gap-4">
      <KpiGrid>
        <KpiCard label="QC today" value={formatCount(kpis.qc_today)} />
        <KpiCard label="QC this week" value={formatCount(kpis.qc_week)} />
        <KpiCard label="QC last 30d" value={formatCount(kpis.qc_month)} />
        <KpiCard label="Median min/report" value={formatNumber(kpis.median_minutes_per_report, 1)} sub="rad-submit → QC-submit, last 7d" />
        <KpiCard label="Accept rate" value={formatNumber(kpis.accept_rate_pct, 1, '%')} sub="ReportQcs, last 7d" />
        <KpiCard label="Active now" value={formatCount(kpis.active_users_last_hour)} sub={`${formatCount(kpis.on_break_now)} on break`} />
      </KpiGrid>
      <div className="grid grid-cols-1 gap-4 xl:grid-cols-2">
        <Panel title="Last 7 days — leaderboard">
          <SortableTable
            label="Last 7 days — leaderboard"
            columns={LEADERBOARD_COLUMNS}
            rows={leaderboard}
            initialSort={{ key: 'reports', direction: 'desc' }}
            rowKey={(row) => [row.facilitator_id, row.email, row.name].join('|')}
            empty={<Empty>No data</Empty>}
          />
        </Panel>
        <Panel title="Last 24h — hourly">
          <Hourly items={hourly} />
        </Panel>
      </div>
    </div>
  );
}
