import { AlertTriangle, ArrowDownRight, ArrowRight, ArrowUpRight, CalendarDays, FileText, FileX2, PieChart } from 'lucide-react';
import { useEffect, type ReactNode } from 'react';
import { useAppStore } from '../../core/app/useAppStore';
import { listen } from '../../core/host';
import { Button, cn } from '../../core/ui';
import { capitalize, statusTone, type Tone } from '../main/archive/archiveRows';
import {
  SPARK_HEIGHT,
  SPARK_WIDTH,
  modalityShares,
  relativeAge,
  sparkArea,
  sparkPoints,
  weekBadge,
  weekCaption,
} from './dashboardFigures';
import { lastUpdated, patientSummary, type RecentReport } from './recentReports';
import { useDashboardStore } from './useDashboardStore';
import { useReportsStore } from './useReportsStore';

const SKELETON_ROWS = 5;

const STATUS_CLASS: Record<Tone, string> = {
  green: 'bg-success/15 text-success',
  amber: 'bg-warning-soft text-warning',
  grey: 'bg-surface-2 text-muted',
  red: 'bg-danger-soft text-danger',
};

function Card({ title, icon, children }: { title: string; icon: ReactNode; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex min-h-40 flex-col rounded-card border border-line bg-surface p-5 shadow-card">
      <header className="mb-3 flex items-center justify-between gap-2">
        <h3 className="text-caption font-semibold uppercase tracking-wide text-muted">{title}</h3>
        <span className="text-muted">{icon}</span>
      </header>
      {children}
    </section>
  );
}

function Figure({ children, testId }: { children: ReactNode; testId: string }) {
  const loaded = useDashboardStore((s) => s.loaded);
  // Until the first answer there is nothing to show: a 0 would read as a real figure.
  if (!loaded) return <span className="my-1.5 block h-7 w-16 animate-pulse rounded bg-surface-2" aria-label="Loading" />;
  return (
    <span className="text-display font-semibold tabular-nums" data-testid={testId}>
      {children}
    </span>
  );
}

function ErrorLine({ children }: { children: ReactNode }) {
  return (
    <div role="alert" className="flex items-start gap-2 rounded-card border border-danger/40 bg-danger-soft px-4 py-3 text-danger">
      <AlertTriangle size={16} className="mt-0.5 shrink-0" aria-hidden />
      <span>{children}</span>
    </div>
  );
}

function Sparkline({ counts }: { counts: number[] }) {
  const points = sparkPoints(counts);
  if (points.length === 0) return null;
  return (
    <svg width={SPARK_WIDTH} height={SPARK_HEIGHT} viewBox={`0 0 ${SPARK_WIDTH} ${SPARK_HEIGHT}`} className="text-accent" aria-hidden focusable="false">
      <path d={sparkArea(points)} fill="currentColor" fillOpacity={0.15} />
      <polyline
        points={points.map(([x, y]) => `${x},${y}`).join(' ')}
        fill="none"
        stroke="currentColor"
        strokeWidth={2}
        strokeLinejoin="round"
        strokeLinecap="round"
      />
    </svg>
  );
}

function TotalReportsCard() {
  const total = useDashboardStore((s) => s.totalReports);
  const daily = useDashboardStore((s) => s.dailyReportCounts);
  return (
    <Card title="Total Reports" icon={<FileText size={16} aria-hidden />}>
      <div className="flex items-end justify-between gap-3">
        <Figure testId="total-reports">{total.toLocaleString()}</Figure>
        <Sparkline counts={daily} />
      </div>
      <p className="mt-auto pt-3 text-caption text-muted">last 7 days trend</p>
    </Card>
  );
}

function WeekCard() {
  const thisWeek = useDashboardStore((s) => s.reportsThisWeek);
  const pct = useDashboardStore((s) => s.weekOverWeekPct);
  const badge = weekBadge(pct);
  const Arrow = badge?.up ? ArrowUpRight : ArrowDownRight;
  return (
    <Card title="Reports This Week" icon={<CalendarDays size={16} aria-hidden />}>
      <div className="flex items-baseline gap-3">
        <Figure testId="reports-this-week">{thisWeek.toLocaleString()}</Figure>
        {badge && (
          <span
            data-testid="week-badge"
            className={cn(
              'inline-flex items-center gap-0.5 rounded-full px-2 py-0.5 text-caption font-medium',
              badge.up ? 'bg-success/15 text-success' : 'bg-danger-soft text-danger',
            )}
          >
            <Arrow size={12} aria-hidden />
            {badge.text}
          </span>
        )}
      </div>
      <p className="mt-auto pt-3 text-caption text-muted">{weekCaption(pct)}</p>
    </Card>
  );
}

function ModalityCard() {
  const mix = useDashboardStore((s) => s.modalityMix);
  const shares = modalityShares(mix);
  return (
    <Card title="Modality Mix" icon={<PieChart size={16} aria-hidden />}>
      {shares.length === 0 ? (
        <p className="my-auto text-center text-muted">No modality data yet</p>
      ) : (
        <ul className="flex flex-col gap-2.5">
          {shares.map((entry) => (
            <li key={entry.modality} data-testid="modality-entry">
              <div className="flex justify-between text-caption">
                <span className="flex items-center gap-2 text-fg">
                  <span className="h-2 w-2 rounded-full" style={{ background: entry.color }} aria-hidden />
                  {entry.modality}
                </span>
                <span className="tabular-nums text-muted">{`${entry.share}%`}</span>
              </div>
              <div className="mt-1 h-1.5 overflow-hidden rounded-full bg-surface-2" role="presentation">
                <div className="h-full rounded-full" style={{ width: `${entry.share}%`, background: entry.color }} />
              </div>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

function Head({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <th scope="col" className={cn('px-4 text-left text-caption font-semibold uppercase tracking-wide text-muted', className)}>
      {children}
    </th>
  );
}

function RecentRow({ report, onOpen }: { report: RecentReport; onOpen(report: RecentReport): void }) {
  return (
    <tr
      tabIndex={0}
      onClick={() => onOpen(report)}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onOpen(report);
        }
      }}
      className="h-12 cursor-pointer border-b border-line last:border-b-0 hover:bg-surface-2 focus-visible:bg-surface-2"
    >
      <td className="px-4 font-mono text-caption">{report.order_id}</td>
      <td className="truncate px-4 font-medium">{report.study_name}</td>
      <td className="px-4 text-muted">{patientSummary(report)}</td>
      <td className="px-4">
        <span className={cn('rounded-full px-2 py-0.5 text-caption font-medium', STATUS_CLASS[statusTone(report.status)])}>{capitalize(report.status)}</span>
      </td>
      <td className="px-4 text-right text-caption text-muted">{relativeAge(lastUpdated(report))}</td>
    </tr>
  );
}

function RecentReports({ onViewAll, onOpen }: { onViewAll(): void; onOpen(report: RecentReport): void }) {
  const reports = useReportsStore((s) => s.reports);
  const loading = useReportsStore((s) => s.isLoading);
  const error = useReportsStore((s) => s.error);
  const showSkeleton = loading && reports.length === 0;
  return (
    <section aria-label="Recent Reports" className="overflow-hidden rounded-card border border-line bg-surface shadow-card">
      <header className="flex items-center justify-between border-b border-line px-5 py-3">
        <h3 className="text-title font-semibold">Recent Reports</h3>
        <Button variant="ghost" size="sm" onClick={onViewAll}>
          View All
          <ArrowRight size={14} aria-hidden />
        </Button>
      </header>
      {error && (
        <div className="px-5 pt-4">
          <ErrorLine>{error}</ErrorLine>
        </div>
      )}
      {!showSkeleton && reports.length === 0 ? (
        error ? null : (
          <div className="flex flex-col items-center gap-2 px-5 py-12 text-center">
            <FileX2 size={28} className="text-muted" aria-hidden />
            <p className="font-semibold">No reports yet</p>
            <p className="text-muted">Use the floater to generate your first report</p>
          </div>
        )
      ) : (
        <>
          <table className="w-full table-fixed">
            <thead>
              <tr className="h-10 border-b border-line">
                <Head className="w-32">Report ID</Head>
                <Head>Study Name</Head>
                <Head className="w-36">Patient</Head>
                <Head className="w-28">Status</Head>
                <Head className="w-32 text-right">Last Updated</Head>
              </tr>
            </thead>
            <tbody aria-busy={showSkeleton}>
              {showSkeleton
                ? Array.from({ length: SKELETON_ROWS }, (_, row) => (
                    <tr key={row} data-testid="skeleton-row" className="h-12 border-b border-line last:border-b-0">
                      {[0, 1, 2, 3, 4].map((cell) => (
                        <td key={cell} className="px-4">
                          <div className="h-3 animate-pulse rounded bg-surface-2" />
                        </td>
                      ))}
                    </tr>
                  ))
                : reports.map((report) => <RecentRow key={report.id} report={report} onOpen={onOpen} />)}
            </tbody>
          </table>
          {!showSkeleton && (
            <footer className="flex items-center justify-between border-t border-line px-5 py-3 text-caption text-muted">
              <span>{`Showing ${reports.length} most recent reports`}</span>
              <button type="button" className="font-medium text-accent hover:underline" onClick={onViewAll}>
                View all reports
              </button>
            </footer>
          )}
        </>
      )}
    </section>
  );
}

/** The main page's "dashboard" section: the user's report figures and most recent reports. */
export function DashboardPage() {
  const statsError = useDashboardStore((s) => s.error);

  useEffect(() => {
    const refresh = () => {
      void useDashboardStore.getState().fetchStats();
      void useReportsStore.getState().fetchReports();
    };
    refresh();
    return listen('report-generated', refresh);
  }, []);

  const app = useAppStore.getState;
  const viewAll = () => app().setCurrentSection('reports');
  const open = (report: RecentReport) => {
    app().setPendingReportOpen(report.report_id);
    app().setCurrentSection('reports');
  };

  return (
    <div className="flex flex-col gap-5 p-6">
      <header>
        <h2 className="text-display font-semibold">System Overview</h2>
        <p className="mt-1 text-muted">Real-time monitoring of radiology department performance.</p>
      </header>
      {statsError && <ErrorLine>{statsError}</ErrorLine>}
      <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
        <TotalReportsCard />
        <WeekCard />
        <ModalityCard />
      </div>
      <RecentReports onViewAll={viewAll} onOpen={open} />
    </div>
  );
}
