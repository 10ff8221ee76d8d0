/** The reports archive: the user's reports page by page, searchable, each one opening in the detail view. */
import { useEffect, useState, type ReactNode } from 'react';
import { FileText, Search, SearchX } from 'lucide-react';
import { useDialog } from '../../../core/app/DialogProvider';
import { useNotification } from '../../../core/app/NotificationProvider';
import { Button, TooltipProvider, cn, controlClass } from '../../../core/ui';
import { reportService } from '../../../services/report';
import type { ArchiveRow } from '../archiveRow';
import { ReportDetailView } from '../detail/ReportDetailView';
import { ArchiveTableRow } from './ArchiveTableRow';
import { filterRows, footerText, pageNumbers, rowReportId, searchTerm } from './archiveRows';
import { useReportsArchive } from './useReportsArchive';

const SKELETON_ROWS = 8;
const WIDTHS = ['8%', '18%', '10%', '10%', '8%', '26%', '12%', '4%'];
const LOADING_HEADINGS = ['Report ID', 'Study Name', 'Patient', 'Modality', 'Status', 'Diagnostic Tags', 'Updated'];
const HEADINGS = ['ID', 'Study Name', 'Patient', 'Modality', 'Status', 'Diagnostic Tags', 'Updated'];

function Columns() {
  return (
    <colgroup>
      {WIDTHS.map((width, i) => (
        <col key={i} style={{ width }} />
      ))}
    </colgroup>
  );
}

function HeaderRow({ headings }: { headings: string[] }) {
  return (
    <thead>
      <tr className="h-10 border-b border-line text-left text-caption font-semibold uppercase tracking-wide text-muted">
        {headings.map((heading, i) => (
          <th key={heading} scope="col" className={cn('px-3', i === headings.length - 1 && 'text-right')}>
            {heading}
          </th>
        ))}
        <th scope="col" aria-label="Actions" />
      </tr>
    </thead>
  );
}

function LoadingTable() {
  return (
    <table className="w-full table-fixed" aria-busy="true" aria-label="Loading reports">
      <Columns />
      <HeaderRow headings={LOADING_HEADINGS} />
      <tbody>
        {Array.from({ length: SKELETON_ROWS }, (_, i) => (
          <tr key={i} data-testid="skeleton-row" className="h-16 border-b border-line">
            {WIDTHS.map((_, j) => (
              <td key={j} className="px-3">
                <div className="h-3 animate-pulse rounded bg-surface-2" />
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Message({ icon: Icon, title, children }: { icon: typeof FileText; title: string; children: ReactNode }) {
  return (
    <div className="flex flex-col items-center justify-center gap-2 py-16 text-center">
      <Icon size={32} className="text-muted" />
      <h3 className="text-title font-semibold">{title}</h3>
      {children}
    </div>
  );
}

function Pager({ page, pages, total, onPage }: { page: number; pages: number; total: number; onPage(page: number): void }) {
  return (
    <div className="flex items-center justify-between border-t border-line px-4 py-3 text-caption text-muted">
      <span>{footerText(page, pages, total)}</span>
      {pages <= 1 ? (
        <span>All results on this page</span>
      ) : (
        <nav aria-label="Pages" className="flex items-center gap-1">
          <Button variant="secondary" size="sm" disabled={page <= 1} onClick={() => onPage(page - 1)}>
            Prev
          </Button>
          {pageNumbers(pages, page).map((n) => (
            <Button key={n} variant={n === page ? 'primary' : 'ghost'} size="sm" aria-current={n === page ? 'page' : undefined} onClick={() => onPage(n)}>
              {n}
            </Button>
          ))}
          <Button variant="secondary" size="sm" disabled={page >= pages} onClick={() => onPage(page + 1)}>
            Next
          </Button>
        </nav>
      )}
    </div>
  );
}

export function ReportsPage() {
  const { page, goTo, list, opened, reload, openRow, close } = useReportsArchive();
  const [search, setSearch] = useState('');
  const dialogs = useDialog();
  const notify = useNotification();

  // Escape leaves the open report at once, unless something inside it (a dialog) took the key.
  useEffect(() => {
    if (!opened) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) void close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [opened, close]);

  const remove = async (row: ArchiveRow) => {
    const id = rowReportId(row);
    if (id === null || !(await dialogs.confirmDeleteReport())) return;
    try {
      await reportService.deleteReport(id);
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : 'Unknown error';
      notify.showError(`Failed to delete report: ${message}`, { title: 'Error' });
      return;
    }
    await reload();
  };

  if (opened) {
    return (
      <ReportDetailView
        key={opened.key}
        report={opened.row}
        autoValidate={opened.autoValidate}
        onClose={() => void close()}
        onSaved={() => void reload()}
      />
    );
  }

  const searching = searchTerm(search) !== '';
  const visible = filterRows(list.rows, search);

  let body: ReactNode;
  if (list.loading) body = <LoadingTable />;
  else if (list.total === 0)
    body = (
      <Message icon={FileText} title="No reports yet">
        <p className="text-muted">Start by creating a new report using the floating window (Ctrl+Shift+Space).</p>
      </Message>
    );
  else if (searching && visible.length === 0)
    body = (
      <Message icon={SearchX} title="No results found">
        <p className="text-muted">{`No reports match "${search}". Try a different search term.`}</p>
        <Button variant="secondary" size="sm" className="mt-2" onClick={() => setSearch('')}>
          Clear Search
        </Button>
      </Message>
    );
  else
    body = (
      <table className="w-full table-fixed">
        <Columns />
        <HeaderRow headings={HEADINGS} />
        <tbody>
          {visible.map((row) => (
            <ArchiveTableRow key={row.id} row={row} onOpen={(r) => void openRow(r)} onDelete={(r) => void remove(r)} />
          ))}
        </tbody>
      </table>
    );

  return (
    <TooltipProvider delayDuration={300}>
      <section className="flex flex-col gap-5 p-6">
        <header className="flex flex-wrap items-end justify-between gap-4">
          <div>
            <h2 className="text-display font-semibold">Reports Archive</h2>
            <p className="mt-1 text-muted">View, search, and manage all generated radiology reports.</p>
          </div>
          <div className="flex items-center gap-3">
            <span className="text-caption text-muted">
              <span>{`${list.total} total reports`}</span>
              {searching && <span className="ml-2 text-accent">{`${visible.length} matching`}</span>}
            </span>
            <div className="relative w-72">
              <Search size={16} className="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-muted" />
              <input
                type="search"
                aria-label="Search reports"
                placeholder="Search reports..."
                value={search}
                onChange={(event) => setSearch(event.target.value)}
                className={cn(controlClass, 'pl-9')}
              />
            </div>
          </div>
        </header>
        <div className="overflow-hidden rounded-card border border-line bg-surface">
          {body}
          {!list.loading && list.total > 0 && <Pager page={page} pages={Math.max(1, list.totalPages)} total={list.total} onPage={(n) => void goTo(n)} />}
        </div>
      </section>
    </TooltipProvider>
  );
}
