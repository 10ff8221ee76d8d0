import { ChevronLeft, ChevronRight, FileSearch, Plus } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { qcReviewService, type QcHistoryPage as HistoryPage } from '../../services/qc';
import { Button, IconButton, cn } from '../../core/ui';
import { CriticBadge, ErrorBanner, HeadCell, PatientCell, loadFailure } from './QcReviewCells';
import { HISTORY_PAGE_SIZE, changeTypeLabel, pageCount, reviewDateTime, shownRange } from './qcFigures';
import { useQcFloaterAutoOpen } from './useQcFloaterAutoOpen';

interface Loaded {
  page: number;
  data: HistoryPage;
}

/**
 * One page of history at a time. The answer for a page is dropped when the page number changed
 * or the screen went away before it came; the last page shown stays while the next one loads.
 */
function useHistoryPage(page: number) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [failure, setFailure] = useState<{ page: number; message: string } | null>(null);
  useEffect(() => {
    let current = true;
    qcReviewService.listHistory(page, HISTORY_PAGE_SIZE).then(
      (data) => {
        if (!current) return;
        setLoaded({ page, data });
        setFailure(null);
      },
      (error: unknown) => {
        if (current) setFailure({ page, message: loadFailure(error) });
      },
    );
    return () => {
      current = false;
    };
  }, [page]);
  const loading = loaded?.page !== page && failure?.page !== page;
  return { loaded, error: failure?.page === page ? failure.message : null, loading };
}

const SKELETON_ROWS = 6;
const COLUMNS = 6;

function SkeletonRows() {
  return (
    <>
      {Array.from({ length: SKELETON_ROWS }, (_, row) => (
        <tr key={row} data-testid="skeleton-row" className="h-14 border-b border-line">
          {Array.from({ length: COLUMNS }, (_, cell) => (
            <td key={cell} className="px-4">
              <div className="h-3 animate-pulse rounded bg-surface-2" />
            </td>
          ))}
        </tr>
      ))}
    </>
  );
}

/** The route "/qc-history": every saved review, 20 to a page. */
export default function QcHistoryPage() {
  const navigate = useNavigate();
  const [page, setPage] = useState(1);
  const { loaded, error, loading } = useHistoryPage(page);
  useQcFloaterAutoOpen();

  const data = loaded?.data ?? null;
  const total = data?.total ?? 0;
  const pages = pageCount(total);
  const range = loaded ? shownRange(loaded.page, loaded.data.items.length) : null;

  return (
    <div className="flex flex-col gap-5 p-6">
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h2 className="text-display font-semibold">QC History</h2>
          <p className="mt-1 text-muted">
            {data === null ? '\u00a0' : total === 0 ? 'No saved reviews yet.' : `${total} review${total === 1 ? '' : 's'} saved`}
          </p>
        </div>
        <Button onClick={() => navigate('/qc-review')}>
          <Plus size={16} aria-hidden />
          New review
        </Button>
      </header>

      <section aria-label="All reviews" className="overflow-hidden rounded-card border border-line bg-surface shadow-card">
        <header className="flex items-center justify-between border-b border-line px-5 py-3">
          <h3 className="text-title font-semibold">All reviews</h3>
          {!error && range && total > 0 && <span className="text-caption text-muted">{`Showing ${range.first}–${range.last} of ${total}`}</span>}
        </header>
        {error ? (
          <div className="p-5">
            <ErrorBanner>{error}</ErrorBanner>
          </div>
        ) : data && data.items.length === 0 && !loading ? (
          <div className="flex flex-col items-center gap-2 px-5 py-16 text-center">
            <FileSearch size={32} className="text-muted" aria-hidden />
            <p className="text-title font-semibold">No saved reviews yet</p>
            <p className="text-muted">Run an edit on the QC Review page and click Save to log it here.</p>
          </div>
        ) : (
          <table className={cn('w-full table-fixed', loading && data && 'opacity-60')} aria-busy={loading}>
            <thead>
              <tr className="h-10 border-b border-line">
                <HeadCell className="w-48">Date</HeadCell>
                <HeadCell>Patient</HeadCell>
                <HeadCell>Study</HeadCell>
                <HeadCell>Change</HeadCell>
                <HeadCell className="w-28">Critic</HeadCell>
                <HeadCell className="w-24 text-right">Rejected</HeadCell>
              </tr>
            </thead>
            <tbody>
              {data === null ? (
                <SkeletonRows />
              ) : (
                data.items.map((item) => (
                  <tr key={item.id} className="border-b border-line last:border-b-0">
                    <td className="px-4 py-3 text-caption text-muted">{reviewDateTime(item.created_at)}</td>
                    <td className="px-4 py-3">
                      <PatientCell item={item} />
                    </td>
                    <td className="truncate px-4 py-3">{item.patient_info.study_name || '—'}</td>
                    <td className="px-4 py-3">
                      <div>{changeTypeLabel(item.change_type)}</div>
                      {item.execution_path && <div className="text-caption text-muted">{item.execution_path}</div>}
                    </td>
                    <td className="px-4 py-3">
                      <CriticBadge passed={item.critic_passed} />
                    </td>
                    <td className={cn('px-4 py-3 text-right tabular-nums', item.rejected_count > 0 ? 'font-semibold text-warning' : 'text-muted')}>
                      {item.rejected_count}
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        )}
        {loading && data && <p className="border-t border-line px-5 py-2 text-caption text-muted">Loading…</p>}
        <footer className="flex items-center justify-between border-t border-line px-5 py-3 text-caption text-muted">
          <span>{`Page ${page} of ${Math.max(pages, page)}`}</span>
          <div className="flex items-center gap-1">
            <IconButton label="Previous page" disabled={page <= 1 || loading} onClick={() => setPage((p) => Math.max(1, p - 1))}>
              <ChevronLeft size={16} />
            </IconButton>
            <IconButton label="Next page" disabled={page >= pages || loading} onClick={() => setPage((p) => p + 1)}>
              <ChevronRight size={16} />
            </IconButton>
          </div>
        </footer>
      </section>
    </div>
  );
}
