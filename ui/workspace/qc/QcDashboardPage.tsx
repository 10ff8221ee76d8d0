import { ArrowRight, ClipboardCheck, FileSearch, Plus } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { qcReviewService, type QcHistoryItem, type QcStats } from '../../services/qc';
import { Button, cn } from '../../core/ui';
import { CriticBadge, ErrorBanner, HeadCell, PatientCell, loadFailure } from './QcReviewCells';
import { RECENT_REVIEWS, changeTypeLabel, changeTypeMix, passRate, rateBadge, reviewAge, type RateBadge } from './qcFigures';
import { useQcFloaterAutoOpen } from './useQcFloaterAutoOpen';

interface Overview {
  loading: boolean;
  stats: QcStats | null;
  recent: QcHistoryItem[] | null;
  error: string | null;
}

/** Loads the statistics and the recent reviews together, once; a late answer after leaving is dropped. */
function useOverview(): Overview {
  const [overview, setOverview] = useState<Overview>({ loading: true, stats: null, recent: null, error: null });
  useEffect(() => {
    let current = true;
    void Promise.allSettled([qcReviewService.getStats(), qcReviewService.listHistory(1, RECENT_REVIEWS)]).then(([stats, history]) => {
      if (!current) return;
      const failed = [stats, history].find((outcome) => outcome.status === 'rejected');
      setOverview({
        loading: false,
        stats: stats.status === 'fulfilled' ? stats.value : null,
        recent: history.status === 'fulfilled' ? history.value.items : null,
        error: failed ? loadFailure(failed.reason) : null,
      });
    });
    return () => {
      current = false;
    };
  }, []);
  return overview;
}

const TONES: Record<RateBadge['tone'], { badge: string; bar: string }> = {
  success: { badge: 'bg-success/15 text-success', bar: 'bg-success' },
  warning: { badge: 'bg-warning-soft text-warning', bar: 'bg-warning' },
  danger: { badge: 'bg-danger-soft text-danger', bar: 'bg-danger' },
};

function Card({ title, aside, children }: { title: string; aside?: ReactNode; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex min-h-44 flex-col rounded-card border border-line bg-surface p-5 shadow-card">
      <header className="mb-3 flex items-center justify-between gap-2">
        <h3 className="text-caption font-semibold uppercase tracking-wide text-muted">{title}</h3>
        {aside}
      </header>
      {children}
    </section>
  );
}

function CardSkeleton() {
  return (
    <div className="flex flex-1 flex-col gap-3" aria-hidden>
      <div className="h-8 w-24 animate-pulse rounded bg-surface-2" />
      <div className="h-3 w-40 animate-pulse rounded bg-surface-2" />
      <div className="h-3 w-32 animate-pulse rounded bg-surface-2" />
    </div>
  );
}

/** A fixed, decorative rising line; it does not plot data. */
function TrendLine() {
  return (
    <svg viewBox="0 0 120 32" className="h-8 w-28 text-accent" aria-hidden focusable="false">
      <polyline points="0,26 18,22 34,24 52,15 70,18 88,9 104,11 120,3" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

function TotalCard({ stats }: { stats: QcStats }) {
  return (
    <>
      <div className="flex items-end justify-between gap-3">
        <div className="flex items-baseline gap-2">
          <span className="text-display font-semibold tabular-nums" data-testid="total-reviews">
            {stats.total}
          </span>
          {stats.this_week > 0 && (
            <span className="rounded-full bg-success/15 px-2 py-0.5 text-caption font-medium text-success">{`+${stats.this_week} this week`}</span>
          )}
        </div>
        <TrendLine />
      </div>
      <p className="mt-auto pt-3 text-caption text-muted">all time</p>
    </>
  );
}

function PassRateCard({ stats }: { stats: QcStats }) {
  const rate = passRate(stats);
  const badge = rateBadge(rate, stats.total);
  return (
    <>
      <div className="flex items-baseline justify-between gap-2">
        <span className="text-display font-semibold tabular-nums" data-testid="pass-rate">{`${rate}%`}</span>
        {badge && <span className={cn('rounded-full px-2 py-0.5 text-caption font-medium', TONES[badge.tone].badge)}>{badge.label}</span>}
      </div>
      <p className="mt-1 text-caption text-muted">{`${stats.passed} of ${stats.total} reviews`}</p>
      {badge && (
        <div className="mt-auto h-2 overflow-hidden rounded-full bg-surface-2" role="presentation">
          <div className={cn('h-full rounded-full', TONES[badge.tone].bar)} style={{ width: `${rate}%` }} />
        </div>
      )}
    </>
  );
}

function MixCard({ stats }: { stats: QcStats }) {
  const mix = changeTypeMix(stats.by_change_type);
  if (mix.length === 0) return <p className="my-auto text-center text-muted">No activity in the last 30 days.</p>;
  return (
    <ul className="flex flex-col gap-2.5">
      {mix.map((entry) => (
        <li key={entry.type} data-testid="mix-entry">
          <div className="flex justify-between text-caption">
            <span className="text-fg">{entry.label}</span>
            <span className="tabular-nums text-muted">{`${entry.share}%`}</span>
          </div>
          <div className="mt-1 h-1.5 overflow-hidden rounded-full bg-surface-2" role="presentation">
            <div className="h-full rounded-full bg-accent" style={{ width: `${entry.share}%` }} />
          </div>
        </li>
      ))}
    </ul>
  );
}

function RecentReviews({ items, loading, onViewAll }: { items: QcHistoryItem[] | null; loading: boolean; onViewAll: () => void }) {
  return (
    <section aria-label="Recent Reviews" className="overflow-hidden rounded-card border border-line bg-surface shadow-card">
      <header className="flex items-center justify-between border-b border-line px-5 py-3">
        <div className="flex items-center gap-2">
          <h3 className="text-title font-semibold">Recent Reviews</h3>
          <span className="inline-flex items-center gap-1 rounded-full bg-success/15 px-2 py-0.5 text-[10px] font-semibold tracking-wider text-success">
            <span className="h-1.5 w-1.5 rounded-full bg-success" aria-hidden />
            LIVE
          </span>
        </div>
        <Button variant="ghost" size="sm" onClick={onViewAll}>
          View All
          <ArrowRight size={14} aria-hidden />
        </Button>
      </header>
      {loading ? (
        <div className="flex flex-col gap-3 p-5" aria-busy="true" aria-label="Loading recent reviews">
          {[0, 1, 2].map((row) => (
            <div key={row} className="h-4 animate-pulse rounded bg-surface-2" />
          ))}
        </div>
      ) : items && items.length === 0 ? (
        <div className="flex flex-col items-center gap-2 px-5 py-12 text-center">
          <FileSearch size={28} className="text-muted" aria-hidden />
          <p className="font-semibold">No saved reviews yet</p>
          <p className="text-muted">Run an edit on the QC Review page and click Save.</p>
        </div>
      ) : items ? (
        <>
          <table className="w-full table-fixed">
            <thead>
              <tr className="h-10 border-b border-line">
                <HeadCell className="w-32">Date</HeadCell>
                <HeadCell>Patient</HeadCell>
                <HeadCell>Study</HeadCell>
                <HeadCell>Change</HeadCell>
                <HeadCell className="w-28">Critic</HeadCell>
              </tr>
            </thead>
            <tbody>
              {items.map((item) => (
                <tr key={item.id} className="border-b border-line last:border-b-0">
                  <td className="px-4 py-2.5 text-caption text-muted">{reviewAge(item.created_at)}</td>
                  <td className="px-4 py-2.5">
                    <PatientCell item={item} />
                  </td>
                  <td className="truncate px-4 py-2.5">{item.patient_info.study_name || '—'}</td>
                  <td className="px-4 py-2.5">{changeTypeLabel(item.change_type)}</td>
                  <td className="px-4 py-2.5">
                    <CriticBadge passed={item.critic_passed} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <footer className="flex items-center justify-between border-t border-line px-5 py-3 text-caption text-muted">
            <span>{`Showing ${items.length} most recent`}</span>
            <button type="button" className="font-medium text-accent hover:underline" onClick={onViewAll}>
              View all reviews
            </button>
          </footer>
        </>
      ) : null}
    </section>
  );
}

/** The route "/qc-dashboard": the reviewer's QC activity at a glance. */
export default function QcDashboardPage() {
  const navigate = useNavigate();
  const { loading, stats, recent, error } = useOverview();
  useQcFloaterAutoOpen();

  return (
    <div className="flex flex-col gap-5 p-6">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h2 className="text-display font-semibold">QC Overview</h2>
          <p className="mt-1 text-muted">Your QC review activity at a glance.</p>
        </div>
        <Button onClick={() => navigate('/qc-review')}>
          <Plus size={16} aria-hidden />
          New review
        </Button>
      </header>
      {error && <ErrorBanner>{error}</ErrorBanner>}
      <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
        <Card title="Total Reviews" aside={<ClipboardCheck size={16} className="text-muted" aria-hidden />}>
          {stats ? <TotalCard stats={stats} /> : loading ? <CardSkeleton /> : <p className="my-auto text-muted">—</p>}
        </Card>
        <Card title="Critic Pass Rate">{stats ? <PassRateCard stats={stats} /> : loading ? <CardSkeleton /> : <p className="my-auto text-muted">—</p>}</Card>
        <Card title="Change Type Mix" aside={<span className="text-caption text-muted">last 30 days</span>}>
          {stats ? <MixCard stats={stats} /> : loading ? <CardSkeleton /> : <p className="my-auto text-muted">—</p>}
        </Card>
      </div>
      <RecentReviews items={recent} loading={loading} onViewAll={() => navigate('/qc-history')} />
    </div>
  );
}
