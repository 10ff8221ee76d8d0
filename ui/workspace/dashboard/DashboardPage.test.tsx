import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../../core/app/useAppStore';
import { setHost } from '../../core/host';
import { installMockShell, type MockShell } from '../../core/host/mockHost';
import type { DashboardStats, Report, ReportsPage } from '../../core/records/types';
import { NetworkError } from '../../core/api';
import { dashboardService } from '../../services/insights';
import { reportService } from '../../services/report';
import { DashboardPage } from './DashboardPage';
import { INITIAL_STATS, useDashboardStore } from './useDashboardStore';
import { useReportsStore } from './useReportsStore';

const minutesAgo = (n: number) => new Date(Date.now() - n * 60_000).toISOString();

function report(id: number, fields: Partial<Report> = {}): Report {
  return {
    report_id: id,
    title: `CT Brain ${id}`,
    transcript: 'ct brain plain',
    age: 54,
    gender: 'Male',
    created_at: minutesAgo(300),
    updated_at: minutesAgo(300),
    latest_version: { version_id: id * 10, version_number: 1, version_label: 'final', created_at: minutesAgo(5), updated_at: minutesAgo(5) },
    ...fields,
  };
}

function page(reports: Report[]): ReportsPage {
  return { reports, pagination: { page: 1, page_size: 10, total: reports.length, total_pages: 1, has_next: false, has_prev: false } };
}

const STATS: DashboardStats = {
  ...INITIAL_STATS,
  totalReports: 1234,
  dailyReportCounts: [0, 1, 3, 0, 2, 5, 4],
  reportsThisWeek: 15,
  reportsPrevWeek: 12,
  weekOverWeekPct: 25,
  modalityMix: [
    { modality: 'CT', count: 3 },
    { modality: 'MRI', count: 1 },
  ],
};

let shell: MockShell;

beforeEach(() => {
  shell = installMockShell(() => null);
  setHost(null);
  useDashboardStore.setState({ ...INITIAL_STATS, isLoading: false, loaded: false, error: null });
  useReportsStore.setState({ reports: [], isLoading: false, error: null });
  useAppStore.setState({ currentSection: 'dashboard', pendingReportOpen: null });
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
  vi.restoreAllMocks();
});

describe('the dashboard', () => {
  it('shows the figures and the recent reports it fetched', async () => {
    vi.spyOn(dashboardService, 'getStats').mockResolvedValue(STATS);
    const list = vi.spyOn(reportService, 'listReports').mockResolvedValue(
      page([report(7), report(8, { title: null, transcript: '', age: null, gender: 'Female', latest_version: undefined as never, updated_at: minutesAgo(90) })]),
    );
    render(<DashboardPage />);

    expect(await screen.findByTestId('total-reports')).toHaveTextContent('1,234');
    expect(list).toHaveBeenCalledWith({ page: 1, page_size: 10 });
    expect(screen.getByTestId('reports-this-week')).toHaveTextContent('15');
    expect(screen.getByTestId('week-badge')).toHaveTextContent('+25%');
    expect(screen.getByText('compared to the previous 7 days')).toBeInTheDocument();
    expect(screen.getAllByTestId('modality-entry').map((e) => e.textContent)).toEqual(['CT75%', 'MRI25%']);

    const rows = within(screen.getByRole('region', { name: 'Recent Reports' })).getAllByRole('row').slice(1);
    expect(rows.map((r) => Array.from(r.querySelectorAll('td'), (td) => td.textContent))).toEqual([
      ['ORD-7', 'CT Brain 7', '54y, Male', 'Final', '5m ago'],
      ['ORD-8', 'Untitled', 'Female', 'Draft', '1h ago'],
    ]);
    expect(screen.getByText('Showing 2 most recent reports')).toBeInTheDocument();
  });

  it('shows no badge and "vs. last 7 days" without a week-over-week figure', async () => {
    vi.spyOn(dashboardService, 'getStats').mockResolvedValue({ ...STATS, weekOverWeekPct: null, modalityMix: [] });
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page([]));
    render(<DashboardPage />);
    expect(await screen.findByText('vs. last 7 days')).toBeInTheDocument();
    expect(screen.queryByTestId('week-badge')).toBeNull();
    expect(screen.getByText('No modality data yet')).toBeInTheDocument();
    expect(await screen.findByText('No reports yet')).toBeInTheDocument();
    expect(screen.getByText('Use the floater to generate your first report')).toBeInTheDocument();
  });

  it('shows five skeleton rows while the reports load', async () => {
    vi.spyOn(dashboardService, 'getStats').mockResolvedValue(STATS);
    vi.spyOn(reportService, 'listReports').mockReturnValue(new Promise(() => {}));
    render(<DashboardPage />);
    expect(screen.getAllByTestId('skeleton-row')).toHaveLength(5);
    await screen.findByTestId('total-reports');
  });

  it('keeps the figures and the list it has when a reload fails, and says so', async () => {
    const stats = vi.spyOn(dashboardService, 'getStats').mockResolvedValueOnce(STATS);
    const list = vi.spyOn(reportService, 'listReports').mockResolvedValueOnce(page([report(7)]));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<DashboardPage />);
    await screen.findByText('ORD-7');

    stats.mockRejectedValueOnce(new NetworkError('Unable to connect to server'));
    list.mockRejectedValueOnce(new NetworkError('Unable to connect to server'));
    act(() => shell.deliver({ kind: 'event', event: 'report-generated', payload: null }));

    expect(await screen.findByText('Failed to fetch reports')).toBeInTheDocument();
    expect(await screen.findByText('Unable to connect to server')).toBeInTheDocument();
    expect(screen.getByTestId('total-reports')).toHaveTextContent('1,234');
    expect(screen.getByText('ORD-7')).toBeInTheDocument();
    expect(log).toHaveBeenCalledWith('Failed to fetch dashboard stats:', expect.any(NetworkError));
  });

  it('fetches again on every generated report', async () => {
    const stats = vi.spyOn(dashboardService, 'getStats').mockResolvedValue(STATS);
    const list = vi.spyOn(reportService, 'listReports').mockResolvedValueOnce(page([report(7)]));
    render(<DashboardPage />);
    await screen.findByText('ORD-7');
    list.mockResolvedValueOnce(page([report(9), report(7)]));
    act(() => shell.deliver({ kind: 'event', event: 'report-generated', payload: null }));
    expect(await screen.findByText('ORD-9')).toBeInTheDocument();
    expect(stats).toHaveBeenCalledTimes(2);
  });

  it('opens a recent report the way the archive does, and "View All" shows the archive', async () => {
    vi.spyOn(dashboardService, 'getStats').mockResolvedValue(STATS);
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page([report(7)]));
    render(<DashboardPage />);
    await userEvent.click(await screen.findByText('CT Brain 7'));
    expect(useAppStore.getState()).toMatchObject({ pendingReportOpen: 7, currentSection: 'reports' });

    useAppStore.setState({ currentSection: 'dashboard', pendingReportOpen: null });
    await userEvent.click(screen.getByRole('button', { name: 'View All' }));
    expect(useAppStore.getState()).toMatchObject({ pendingReportOpen: null, currentSection: 'reports' });
  });

  it('drops an older answer that arrives after a newer one', async () => {
    let answerFirst: (value: ReportsPage) => void = () => {};
    vi.spyOn(dashboardService, 'getStats').mockResolvedValue(STATS);
    vi.spyOn(reportService, 'listReports')
      .mockReturnValueOnce(new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce(page([report(9)]));
    render(<DashboardPage />);
    act(() => shell.deliver({ kind: 'event', event: 'report-generated', payload: null }));
    expect(await screen.findByText('ORD-9')).toBeInTheDocument();
    await act(async () => answerFirst(page([report(1)])));
    await waitFor(() => expect(screen.queryByText('ORD-1')).toBeNull());
    expect(screen.getByText('ORD-9')).toBeInTheDocument();
  });
});
