/** One reviewer's full history with the program: figures, trend, section fidelity and every review. */
import { insightsService, type Fidelity, type Trend, type UserDetail, type UserReview } from '../../services/insights';
import { cn } from '../../core/ui';
import { fidelityTone, formatCount, formatIst, formatNumber } from './insightsFormat';
import { InsightsDialog } from './InsightsDialog';
import { Empty, Failure, KpiCard, Loading, Panel, TONE_TEXT } from './parts';
import { SectionBars } from './SectionBars';
import { SortableTable, type Column } from './SortableTable';
import { TrendChart } from './TrendChart';
import { useLoad } from './useLoad';

export const TREND_WEEKS = 13;

/** The fidelity and the trend are extras: each shows when it comes, and a failure leaves it out. */
interface UserData {
  detail: UserDetail;
  fidelity: Fidelity | null;
  trend: Trend | null;
}

function chReport(review: UserReview): string {
  if (!review.ch_report_id) return '—';
  if (review.bridge_tier === 'tier1_patient_id') return `${review.ch_report_id} PID`;
  if (review.bridge_tier === 'tier2_time_window') return `${review.ch_report_id} time`;
  return review.ch_report_id;
}

const REVIEW_COLUMNS: Column<UserReview>[] = [
  { key: 'when', label: 'When (IST)', sortValue: (r) => r.created_at, render: (r) => <span className="whitespace-nowrap">{formatIst(r.created_at)}</span> },
  { key: 'change', label: 'Change', sortValue: (r) => r.change_type, render: (r) => r.change_type ?? '—' },
  { key: 'path', label: 'Path', sortValue: (r) => r.execution_path, render: (r) => <span className="text-muted">{r.execution_path ?? '—'}</span> },
  { key: 'iters', label: 'Iters', align: 'right', sortValue: (r) => r.iterations, render: (r) => formatCount(r.iterations) },
  {
    key: 'reject',
    label: 'Reject',
    sortValue: (r) => (r.rejected_sections.length ? r.rejected_sections.join(', ') : null),
    render: (r) => (r.rejected_sections.length ? r.rejected_sections.join(', ') : '—'),
  },
  {
    key: 'critic',
    label: 'Critic',
    align: 'center',
    sortValue: (r) => (r.critic_passed ? 1 : 0),
    render: (r) => (
      <span className={r.critic_passed ? 'text-emerald-500' : 'text-red-500'} aria-label={r.critic_passed ? 'pass' : 'fail'}>
        {r.critic_passed ? '✓' : '✗'}
      </span>
    ),
  },
  {
    key: 'escalated',
    label: 'Escalated',
    align: 'center',
    sortValue: (r) => (r.escalated_to_full ? 1 : 0),
    render: (r) => <span className={r.escalated_to_full ? 'text-amber-500' : 'text-muted'}>{r.escalated_to_full ? '↑' : '·'}</span>,
  },
  { key: 'patient', label: 'Patient ID', sortValue: (r) => r.patient_id, render: (r) => r.patient_id ?? '—' },
  { key: 'ch', label: 'CH report', sortValue: (r) => r.ch_report_id, render: chReport },
  {
    key: 'chars',
    label: 'Src→Edit chars',
    align: 'right',
    sortValue: (r) => r.edit_chars,
    render: (r) => <span className="whitespace-nowrap tabular-nums">{`${formatCount(r.source_chars)}→${formatCount(r.edit_chars)}`}</span>,
  },
];

function Body({ data, onOpenReview }: { data: UserData; onOpenReview(id: string): void }) {
  const { detail, fidelity, trend } = data;
  const s = detail.summary;
  const mine = fidelity?.per_user.find((u) => u.email === detail.email);
  return (
    <div className="flex flex-col gap-4">
      <div className="grid grid-cols-2 gap-3 md:grid-cols-5">
        <KpiCard label="Total reviews" value={formatCount(s.total_reviews)} testId="user-total-reviews" />
        <KpiCard label="Last 7d" value={formatCount(s.reviews_week)} />
        <KpiCard label="Critic pass" value={formatNumber(s.critic_pass_pct, 1, '%')} />
        <KpiCard label="Avg iters" value={formatNumber(s.avg_iterations, 2)} />
        <KpiCard label="Top change" value={<span className="text-title">{s.top_change_type ?? '—'}</span>} />
      </div>
      {trend && trend.series.length > 0 && (
        <Panel title="Time-per-report trend" note="(weekly median min, last 13 weeks · vertical marker = first Quorix use)">
          <TrendChart trend={trend} />
        </Panel>
      )}
      {mine && mine.n_compared > 0 && (
        <Panel
          title="Per-section fidelity vs Corvane submitted"
          note={
            <>
              {`(${formatCount(mine.n_compared)} compared · overall `}
              <span className={cn('font-semibold', TONE_TEXT[fidelityTone(mine.avg_similarity_pct)])}>{formatNumber(mine.avg_similarity_pct, 0, '%')}</span>)
            </>
          }
        >
          <SectionBars bySection={mine.by_section} compared={mine.n_compared} />
        </Panel>
      )}
      <Panel title="All Quorix reviews" note="(click a row to see the full report)">
        <SortableTable
          label="All Quorix reviews"
          columns={REVIEW_COLUMNS}
          rows={detail.reviews}
          initialSort={{ key: 'when', direction: 'desc' }}
          rowKey={(r) => r.id}
          onRowClick={(r) => onOpenReview(r.id)}
          empty={<Empty>No reviews</Empty>}
        />
      </Panel>
    </div>
  );
}

export function UserDetailDialog({ email, hidden, onClose, onOpenReview }: { email: string; hidden: boolean; onClose(): void; onOpenReview(id: string): void }) {
  const load = useLoad(email, () => insightsService.getQuorixUserDetail(email));
  const fidelity = useLoad(email, () => insightsService.getFidelity());
  const trend = useLoad(email, () => insightsService.getImpactTrend(email, TREND_WEEKS));
  const detail = load.status === 'ready' ? load.data : null;
  const facilitator = detail?.facilitator_id;
  return (
    <InsightsDialog
      title={detail?.name ?? detail?.email ?? email}
      onClose={onClose}
      hidden={hidden}
      head={
        <>
          <div>{detail?.email ?? email}</div>
          {detail && (
            <div>
              {`Active since ${formatIst(detail.active_since)} · Last used ${formatIst(detail.last_used)}`}
              {facilitator && ` · Facilitator #${facilitator}`}
            </div>
          )}
        </>
      }
    >
      {load.status === 'loading' ? (
        <Loading message="Loading user detail…" />
      ) : load.status === 'error' ? (
        <Failure message={load.error} />
      ) : (
        <Body
          data={{
            detail: load.data,
            fidelity: fidelity.status === 'ready' ? fidelity.data : null,
            trend: trend.status === 'ready' ? trend.data : null,
          }}
          onOpenReview={onOpenReview}
        />
      )}
    </InsightsDialog>
  );
}
