/** The tab "Quorix impact": QC time before and after, and how much of the text was kept. */
import { useState } from 'react';
import { insightsService, type Fidelity, type ImpactTeam, type ImpactUser, type UserFidelity } from '../../services/insights';
import { Spinner, cn } from '../../core/ui';
import {
  LOW_SAMPLE,
  fidelityTone,
  formatCount,
  formatIst,
  formatNumber,
  hoursEstimate,
  isLowSample,
  minutesSaved,
  topVerdicts,
  visibleImpactRows,
} from './insightsFormat';
import { Empty, Failure, KpiCard, KpiGrid, Loading, Panel, TONE_TEXT } from './parts';
import { SectionBars } from './SectionBars';
import { SortableTable, type Column } from './SortableTable';
import { useLoad, type Load } from './useLoad';

const IMPACT_LOADING = 'Computing per-user before/after vs ClickHouse — first load can take 30-60s, then cached for 60s.';

interface ImpactData {
  team: ImpactTeam;
  perUser: ImpactUser[];
}

async function loadImpact(): Promise<ImpactData> {
  const [team, perUser] = await Promise.all([insightsService.getImpactTeam(), insightsService.getImpactPerUser()]);
  return { team, perUser };
}

function FidelityCell({ fidelity, email }: { fidelity: Load<Fidelity>; email: string }) {
  if (fidelity.status === 'loading') return <span className="text-muted">…</span>;
  const user = fidelity.status === 'ready' ? fidelity.data.per_user.find((u) => u.email === email) : undefined;
  if (!user || user.n_compared === 0 || user.avg_similarity_pct === null) return <span className="text-muted">—</span>;
  return (
    <span
      className={cn('font-medium', TONE_TEXT[fidelityTone(user.avg_similarity_pct)])}
      title={`${user.n_compared} bridged reviews · ${formatNumber(user.pct_submitted_asis, 0)}% submitted as-is`}
    >
      {formatNumber(user.avg_similarity_pct, 0, '%')}
    </span>
  );
}

function userColumns(fidelity: Load<Fidelity>): Column<ImpactUser>[] {
  const fidelityOf = (email: string): UserFidelity | undefined =>
    fidelity.status === 'ready' ? fidelity.data.per_user.find((u) => u.email === email) : undefined;
  return [
    {
      key: 'peep',
      label: 'QC peep',
      sortValue: (u) => u.name ?? u.email,
      render: (u) => (
        <div className="min-w-0">
          <div className="truncate font-medium">{u.name ?? u.email}</div>
          {u.name && <div className="truncate text-caption text-muted">{u.email}</div>}
        </div>
      ),
    },
    { key: 'reviews', label: 'Quorix reviews', align: 'right', sortValue: (u) => u.quorix_reviews, render: (u) => formatCount(u.quorix_reviews) },
    {
      key: 'bridged',
      label: 'Bridged',
      align: 'right',
      sortValue: (u) => u.bridged_count,
      render: (u) => (
        <span className="whitespace-nowrap">
          {formatCount(u.bridged_count)}
          <span className="ml-1 text-caption text-muted">{`(${u.tier1_count}+${u.tier2_count})`}</span>
        </span>
      ),
    },
    { key: 'baseline', label: 'Baseline min', align: 'right', sortValue: (u) => u.baseline_median_min, render: (u) => formatNumber(u.baseline_median_min, 1) },
    {
      key: 'after',
      label: 'After min',
      align: 'right',
      sortValue: (u) => u.after_median_min,
      render: (u) => (
        <span className="whitespace-nowrap">
          {formatNumber(u.after_median_min, 1)}
          {u.bridged_count > 0 && <span className="ml-1 text-caption text-muted">{`n=${u.bridged_count}`}</span>}
        </span>
      ),
    },
    {
      key: 'delta',
      label: 'Δ min',
      align: 'right',
      sortValue: (u) => u.delta_min,
      render: (u) => {
        const saved = minutesSaved(u.delta_min);
        return <span className={cn('font-medium', TONE_TEXT[saved.tone])}>{saved.text}</span>;
      },
    },
    { key: 'pass', label: 'Pass %', align: 'right', sortValue: (u) => u.critic_pass_pct, render: (u) => formatNumber(u.critic_pass_pct, 1) },
    {
      key: 'fidelity',
      label: 'Fidelity',
      align: 'right',
      sortValue: (u) => fidelityOf(u.email)?.avg_similarity_pct ?? null,
      render: (u) => <FidelityCell fidelity={fidelity} email={u.email} />,
    },
    { key: 'last', label: 'Last used', sortValue: (u) => u.last_used_quorix, render: (u) => <span className="whitespace-nowrap text-muted">{formatIst(u.last_used_quorix)}</span> },
  ];
}

function SectionFidelity({ fidelity }: { fidelity: Load<Fidelity> }) {
  const compared = fidelity.status === 'ready' ? fidelity.data.n_compared : null;
  return (
    <Panel
      title="Where Quorix gets accepted vs rewritten — team-wide section fidelity"
      note={compared !== null ? `(${formatCount(compared)} compared)` : undefined}
    >
      {fidelity.status === 'loading' ? (
        <Loading message="Computing per-section fidelity across the team…" />
      ) : fidelity.status === 'error' ? (
        <Failure message={fidelity.error} />
      ) : (
        <SectionBars bySection={fidelity.data.team.by_section} compared={fidelity.data.n_compared} />
      )}
    </Panel>
  );
}

function FidelityValue({ fidelity }: { fidelity: Load<Fidelity> }) {
  if (fidelity.status === 'loading')
    return (
      <span className="inline-flex items-center gap-2 text-body font-normal text-muted">
        <Spinner size={14} /> computing…
      </span>
    );
  if (fidelity.status === 'error') return <span className="text-danger">err</span>;
  return <>{formatNumber(fidelity.data.team.avg_similarity_pct, 1, '%')}</>;
}

export function ImpactTab({ onOpenUser }: { onOpenUser(email: string): void }) {
  const load = useLoad('impact', loadImpact);
  // The slow fidelity request starts only once both main figures have come.
  const fidelity = useLoad(load.status === 'ready' ? 'fidelity' : null, () => insightsService.getFidelity(), 'Failed to load fidelity', true);
  const [hideLowSample, setHideLowSample] = useState(false);

  if (load.status === 'loading') return <Loading message={IMPACT_LOADING} />;
  if (load.status === 'error') return <Failure message={load.error} />;
  const { team, perUser } = load.data;
  const saved = minutesSaved(team.minutes_saved_per_report);
  const estimate = hoursEstimate(team.estimated_hours_saved_this_month);
  const fid = fidelity.status === 'ready' ? fidelity.data : null;

  return (
    <div className="flex flex-col gap-4">
      <KpiGrid>
        <KpiCard
          label="Minutes saved / report"
          value={saved.text}
          tone={saved.tone}
          sub={`baseline ${formatNumber(team.baseline_median_minutes, 1)} → ${formatNumber(team.quorix_assisted_median_minutes, 1)}`}
        />
        <KpiCard
          label="Bridged reviews"
          value={formatCount(team.matched_count)}
          sub={[`tier1 ${formatCount(team.tier1_count)}`, `tier2 ${formatCount(team.tier2_count)}`, `unmatched ${formatCount(team.unmatched_count)}`].join(' · ')}
        />
        <KpiCard label="Bridged this month" value={formatCount(team.matches_this_month)} sub={estimate || undefined} />
        <KpiCard label="Total Quorix reviews" value={formatCount(team.total_quorix_reviews)} sub="all-time" testId="impact-total" />
        <KpiCard
          label="Avg Quorix fidelity"
          value={<FidelityValue fidelity={fidelity} />}
          sub={fid ? `across ${formatCount(fid.n_compared)} bridged reviews` : undefined}
        />
        <KpiCard
          label="Submitted as-is"
          value={fid ? formatNumber(fid.team.pct_submitted_asis, 1, '%') : '—'}
          sub={fid ? topVerdicts(fid.team.verdict_breakdown) || undefined : undefined}
        />
      </KpiGrid>
      <aside className="rounded-card border border-warning/40 bg-warning-soft px-4 py-3 text-caption text-fg">
        <strong>Honest framing:</strong> “time per report” measures <code className="rounded bg-surface px-1">rad-submit → QC-submit</code> in ClickHouse — total
        wait time, not pure active QC time. Sample sizes per user are small. Negative deltas (Quorix-assisted slower) reflect early-adoption learning curve, not the
        tool necessarily being slower.
      </aside>
      <Panel
        title="Per-user before vs after"
        note={`(click a row for full history · faded rows = bridged_count < ${LOW_SAMPLE})`}
        aside={
          <label className="inline-flex cursor-pointer items-center gap-2 text-caption">
            <input type="checkbox" checked={hideLowSample} onChange={(e) => setHideLowSample(e.target.checked)} className="accent-[var(--qf-accent)]" />
            Hide low-sample users
          </label>
        }
      >
        <SortableTable
          label="Per-user before vs after"
          columns={userColumns(fidelity)}
          rows={visibleImpactRows(perUser, hideLowSample)}
          initialSort={{ key: 'reviews', direction: 'desc' }}
          rowKey={(u) => u.email}
          onRowClick={(u) => onOpenUser(u.email)}
          rowClassName={(u) => (isLowSample(u) ? 'opacity-50' : undefined)}
          rowTitle={(u) => (isLowSample(u) ? `Low sample (bridged_count=${u.bridged_count})` : undefined)}
          empty={<Empty>No data</Empty>}
        />
      </Panel>
      <SectionFidelity fidelity={fidelity} />
    </div>
  );
}
