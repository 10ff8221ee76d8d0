import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DialogProvider } from '../../core/app/DialogProvider';
import { NotificationProvider } from '../../core/app/NotificationProvider';
import { useAppStore } from '../../core/app/useAppStore';
import { setHost } from '../../core/host';
import { MockRejection, installMockShell, type MockShell } from '../../core/host/mockHost';
import { reportService } from '../../services/report';
import { dashboardService } from '../../services/insights';
import { INITIAL_STATS } from '../dashboard/useDashboardStore';
import MainPage, { FLOATER_AUTO_OPEN_MS } from './MainPage';

vi.mock('./detail/ReportDetailView', () => ({
  ReportDetailView: () => <div role="region" aria-label="Report detail" />,
}));

let shell: MockShell;
let floaterAnswer: () => unknown;

const floaterCalls = () => shell.calls.filter((c) => c.cmd === 'open_floater_window');

function showPage() {
  return render(
    <NotificationProvider>
      <DialogProvider>
        <MainPage />
      </DialogProvider>
    </NotificationProvider>,
  );
}

beforeEach(() => {
  floaterAnswer = () => null;
  shell = installMockShell((cmd) => (cmd === 'open_floater_window' ? floaterAnswer() : null));
  setHost(null);
  useAppStore.setState({ currentSection: 'dashboard', pendingReportValidation: null, pendingReportOpen: null });
  vi.spyOn(reportService, 'listReports').mockResolvedValue({
    reports: [],
    pagination: { page: 1, page_size: 16, total: 0, total_pages: 0, has_next: false, has_prev: false },
  });
  vi.spyOn(dashboardService, 'getStats').mockResolvedValue(INITIAL_STATS);
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  shell.uninstall();
  setHost(null);
});

describe('the main page', () => {
  it('asks for nothing in a plain browser, which has no floating panel', async () => {
    shell.uninstall();
    setHost(null);
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    showPage();
    await act(async () => vi.advanceTimersByTimeAsync(FLOATER_AUTO_OPEN_MS * 2));
    expect(error).not.toHaveBeenCalledWith('Failed to auto-open floater:', expect.anything());
    expect(screen.queryByText(/Failed to open floater/)).toBeNull();
    error.mockRestore();
  });

  it('asks for the collapsed floating panel 500 ms after it shows', async () => {
    showPage();
    await act(async () => vi.advanceTimersByTimeAsync(FLOATER_AUTO_OPEN_MS - 1));
    expect(floaterCalls()).toHaveLength(0);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(floaterCalls()).toEqual([{ cmd: 'open_floater_window', args: { expand: false } }]);
  });

  it('does not ask when it goes away first', async () => {
    const { unmount } = showPage();
    await act(async () => vi.advanceTimersByTimeAsync(FLOATER_AUTO_OPEN_MS / 2));
    unmount();
    await act(async () => vi.advanceTimersByTimeAsync(FLOATER_AUTO_OPEN_MS * 2));
    expect(floaterCalls()).toHaveLength(0);
  });

  it('logs and shows a refused floating panel', async () => {
    floaterAnswer = () => {
      throw new MockRejection('Could not get primary monitor');
    };
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    showPage();
    await act(async () => vi.advanceTimersByTimeAsync(FLOATER_AUTO_OPEN_MS));
    await act(async () => vi.advanceTimersByTimeAsync(50));

    const logged = log.mock.calls.map(([line, error]) => [line, String(error)]);
    expect(logged).toEqual([
      ['Failed to open floater window:', 'Could not get primary monitor'],
      ['Failed to auto-open floater:', 'Could not get primary monitor'],
    ]);
    expect(screen.getByText('Failed to open floater: Could not get primary monitor')).toBeInTheDocument();
  });

  it('a report sent by the shell is kept for the archive, which is shown', async () => {
    showPage();
    expect(screen.getByRole('heading', { name: 'System Overview' })).toBeInTheDocument();
    act(() => shell.deliver({ kind: 'event', event: 'open-report-with-validation', payload: { report_id: 31, open_validation: true } }));
    expect(useAppStore.getState().currentSection).toBe('reports');
    expect(screen.getByText('Reports Archive')).toBeInTheDocument();
    // The archive opens it once its first load is done.
    expect(useAppStore.getState().pendingReportValidation).toEqual({ reportId: 31, openValidation: true });
  });

  it('ignores a shell request without a usable report id', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    showPage();
    act(() => shell.deliver({ kind: 'event', event: 'open-report-with-validation', payload: { report_id: 'x', open_validation: true } }));
    expect(useAppStore.getState().pendingReportValidation).toBeNull();
    expect(useAppStore.getState().currentSection).toBe('dashboard');
    expect(log).toHaveBeenCalled();
  });

  it.each([
    ['dashboard', 'System Overview'],
    ['library_macros', 'Clinical Resources'],
    ['settings', 'Settings'],
    ['unknown', 'System Overview'],
    ['reports', 'Reports Archive'],
  ])('section %s shows %s', (section, heading) => {
    useAppStore.setState({ currentSection: section });
    showPage();
    expect(screen.getByRole('heading', { name: heading })).toBeInTheDocument();
  });
});
