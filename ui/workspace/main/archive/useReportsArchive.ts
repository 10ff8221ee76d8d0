/**
 * The archive's state: one page of rows loaded from the backend, reloaded when a report is
 * generated anywhere, and the report opened from it (by a click or by a pending request).
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { useAppStore } from '../../../core/app/useAppStore';
import { listen } from '../../../core/host';
import { reportService } from '../../../services/report';
import type { ArchiveRow } from '../archiveRow';
import { leaveGuard } from '../leaveGuard';
import { PAGE_SIZE, archiveRowForOpening, archiveRowFromListItem, rowReportId } from './archiveRows';

export interface ArchiveList {
  rows: ArchiveRow[];
  total: number;
  totalPages: number;
  loading: boolean;
  /** The first load has finished, with or without success. */
  loaded: boolean;
}

export interface OpenedReport {
  row: ArchiveRow;
  autoValidate: boolean;
  /** Changes with every opening, so opening the same report again starts a fresh view. */
  key: number;
}

const EMPTY: ArchiveList = { rows: [], total: 0, totalPages: 0, loading: true, loaded: false };

export function useReportsArchive() {
  const [page, setPage] = useState(1);
  const [list, setList] = useState<ArchiveList>(EMPTY);
  const [opened, setOpened] = useState<OpenedReport | null>(null);
  const pageRef = useRef(1);
  const openedRef = useRef<OpenedReport | null>(null);
  // Only the newest load may fill the list: an older answer arriving late is dropped.
  const ticket = useRef(0);
  const openings = useRef(0);

  // Fills the list with one page; whoever asks for it has already shown the loading state.
  const fetchPage = useCallback((first: number): Promise<void> => {
    const mine = ++ticket.current;
    const request = (target: number): Promise<void> =>
      reportService.listReports({ page: target, page_size: PAGE_SIZE }).then((result) => {
        if (mine !== ticket.current) return;
        const { total, total_pages: totalPages } = result.pagination;
        if (totalPages > 0 && target > totalPages) {
          // The page went away (its last reports were deleted): show the last one that is left.
          pageRef.current = totalPages;
          setPage(totalPages);
          return request(totalPages);
        }
        setList({ rows: result.reports.map(archiveRowFromListItem), total, totalPages, loading: false, loaded: true });
      });
    return request(first).catch((error: unknown) => {
      if (mine !== ticket.current) return;
      console.error('Failed to load reports:', error);
      setList((current) => ({ ...current, loading: false, loaded: true }));
    });
  }, []);

  const load = useCallback(
    (target: number) => {
      setList((current) => ({ ...current, loading: true }));
      return fetchPage(target);
    },
    [fetchPage],
  );

  const reload = useCallback(() => load(pageRef.current), [load]);

  const goTo = useCallback(
    (target: number) => {
      pageRef.current = target;
      setPage(target);
      return load(target);
    },
    [load],
  );

  useEffect(() => {
    // The list starts in its loading state, so the first page is only fetched here.
    void fetchPage(1);
    const tickets = ticket;
    return () => {
      // Answers arriving after the page went away are dropped.
      tickets.current++;
    };
  }, [fetchPage]);

  useEffect(() => listen('report-generated', () => void reload()), [reload]);

  /** Shows a row in the detail view; an open report with unsaved changes is asked about first. */
  const show = useCallback(async (row: ArchiveRow, autoValidate: boolean) => {
    if (openedRef.current && !(await leaveGuard.confirmLeave())) return;
    const next = { row, autoValidate, key: ++openings.current };
    openedRef.current = next;
    setOpened(next);
  }, []);

  /** A click on a row: the report is fetched afresh; the listed row stands in when that fails. */
  const openRow = useCallback(
    async (row: ArchiveRow) => {
      const id = rowReportId(row);
      let fresh = row;
      try {
        if (id === null) throw new Error('the row has no report id');
        fresh = archiveRowForOpening(await reportService.getReportById(id));
      } catch (error) {
        console.error('Failed to load report details:', error);
      }
      await show(fresh, false);
    },
    [show],
  );

  const openById = useCallback(
    async (reportId: number, autoValidate: boolean, failure: string) => {
      try {
        const report = await reportService.getReportById(reportId);
        await show(archiveRowForOpening(report), autoValidate);
      } catch (error) {
        console.error(failure, error);
      }
    },
    [show],
  );

  /** Back to the list, once unsaved changes are settled. */
  const close = useCallback(async () => {
    if (!openedRef.current) return;
    if (!(await leaveGuard.confirmLeave())) return;
    openedRef.current = null;
    setOpened(null);
  }, []);

  // Requests from the dashboard or the shell wait for the first load, so that the list's own
  // loading does not cover the report they open.
  const pendingValidation = useAppStore((s) => s.pendingReportValidation);
  const pendingOpen = useAppStore((s) => s.pendingReportOpen);
  useEffect(() => {
    if (!list.loaded || !pendingValidation) return;
    useAppStore.getState().setPendingReportValidation(null);
    void openById(pendingValidation.reportId, pendingValidation.openValidation, 'ReportsPage: Failed to load report:');
  }, [list.loaded, pendingValidation, openById]);
  useEffect(() => {
    if (!list.loaded || pendingOpen === null) return;
    useAppStore.getState().setPendingReportOpen(null);
    void openById(pendingOpen, false, 'ReportsPage: Failed to open report from dashboard:');
  }, [list.loaded, pendingOpen, openById]);

  return { page, goTo, list, opened, reload, openRow, close };
}
