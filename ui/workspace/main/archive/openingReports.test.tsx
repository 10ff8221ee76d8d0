import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../../../core/app/useAppStore';
import { setHost } from '../../../core/host';
import { installMockShell, type MockShell } from '../../../core/host/mockHost';
import type { ReportsPage as ReportsPageAnswer } from '../../../core/records/types';
import { reportService } from '../../../services/report';
import { leaveGuard } from '../leaveGuard';
import { FIRST, deferred, page, report } from './archiveFixtures';
import { showReportsPage } from './showReportsPage';

// The detail view is its own screen; here it only shows what it was given.
vi.mock('../detail/ReportDetailView', () => import('./detailViewStub'));

let shell: MockShell;

const showPage = showReportsPage;

const detail = () => screen.queryByRole('region', { name: 'Report detail' });

async function openFromList(name: string) {
  fireEvent.click(await screen.findByText(name));
  return screen.findByRole('region', { name: 'Report detail' });
}

beforeEach(() => {
  shell = installMockShell(() => null);
  setHost(null);
  useAppStore.setState({ pendingReportValidation: null, pendingReportOpen: null });
  leaveGuard.setDirty(false);
  leaveGuard.setAsk(null);
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
});

describe('opening a report from the list', () => {
  it('fetches it afresh and shows it in place of the archive, then goes back on close', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    const fetch = vi.spyOn(reportService, 'getReportById').mockResolvedValue(report(142, 'MRI Knee left'));
    showPage();
    await openFromList('MRI Knee');

    expect(fetch).toHaveBeenCalledWith(142);
    expect(screen.getByText('Detail of 142: MRI Knee left')).toBeInTheDocument();
    expect(screen.getByText('not validating')).toBeInTheDocument();
    // A row built for opening carries the report's own time.
    expect(screen.getByText('updated 2025-03-02T08:00:00Z')).toBeInTheDocument();
    expect(screen.queryByText('Reports Archive')).not.toBeInTheDocument();
    expect(screen.queryByRole('table')).not.toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Back to list' }));
    expect(await screen.findByText('Reports Archive')).toBeInTheDocument();
    expect(detail()).not.toBeInTheDocument();
  });

  it('opens the row as listed when fetching it fails', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    const failure = new Error('gone');
    vi.spyOn(reportService, 'getReportById').mockRejectedValue(failure);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    showPage();
    await openFromList('MRI Knee');
    expect(screen.getByText('Detail of 142: MRI Knee')).toBeInTheDocument();
    // The listed row's time is its latest version's.
    expect(screen.getByText('updated 2025-03-01T08:00:00Z')).toBeInTheDocument();
    expect(log).toHaveBeenCalledWith('Failed to load report details:', failure);
  });

  it('reloads the list after a save in the view', async () => {
    const list = vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    vi.spyOn(reportService, 'getReportById').mockResolvedValue(FIRST[0]);
    showPage();
    await openFromList('CT Brain Plain');
    fireEvent.click(screen.getByRole('button', { name: 'Saved' }));
    await waitFor(() => expect(list).toHaveBeenCalledTimes(2));
    expect(detail()).toBeInTheDocument();
  });

  it('closes on Escape', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    vi.spyOn(reportService, 'getReportById').mockResolvedValue(FIRST[0]);
    showPage();
    await openFromList('CT Brain Plain');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(await screen.findByText('Reports Archive')).toBeInTheDocument();
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['the view’s close', () => fireEvent.click(screen.getByRole('button', { name: 'Back to list' }))],
  ])('%s on unsaved changes asks first and stays when the answer is no', async (_name, leave) => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    vi.spyOn(reportService, 'getReportById').mockResolvedValue(FIRST[0]);
    showPage();
    await openFromList('CT Brain Plain');
    const ask = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    leaveGuard.setDirty(true);
    leaveGuard.setAsk(ask);

    await act(async () => leave());
    expect(ask).toHaveBeenCalledTimes(1);
    expect(detail()).toBeInTheDocument();

    await act(async () => leave());
    expect(ask).toHaveBeenCalledTimes(2);
    expect(await screen.findByText('Reports Archive')).toBeInTheDocument();
  });
});

describe('reports asked for from elsewhere', () => {
  it('a validation request waits for the first load, then opens the report validating', async () => {
    const first = deferred<ReportsPageAnswer>();
    vi.spyOn(reportService, 'listReports').mockReturnValue(first.promise);
    const fetch = vi.spyOn(reportService, 'getReportById').mockResolvedValue(report(77, 'CT Chest'));
    useAppStore.getState().setPendingReportValidation({ reportId: 77, openValidation: true });
    showPage();

    await act(async () => {});
    expect(fetch).not.toHaveBeenCalled();
    expect(detail()).not.toBeInTheDocument();

    await act(async () => first.resolve(page(FIRST)));
    expect(await screen.findByText('Detail of 77: CT Chest')).toBeInTheDocument();
    expect(screen.getByText('validating')).toBeInTheDocument();
    expect(fetch).toHaveBeenCalledWith(77);
    expect(useAppStore.getState().pendingReportValidation).toBeNull();
  });

  it('a request arriving while the archive is shown opens at once', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    vi.spyOn(reportService, 'getReportById').mockResolvedValue(report(77, 'CT Chest'));
    showPage();
    await screen.findByText('CT Brain Plain');
    act(() => useAppStore.getState().setPendingReportValidation({ reportId: 77, openValidation: false }));
    expect(await screen.findByText('Detail of 77: CT Chest')).toBeInTheDocument();
    expect(screen.getByText('not validating')).toBeInTheDocument();
  });

  it('a report picked on the dashboard opens without validation', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    vi.spyOn(reportService, 'getReportById').mockResolvedValue(report(88, 'XR Wrist'));
    useAppStore.getState().setPendingReportOpen(88);
    showPage();
    expect(await screen.findByText('Detail of 88: XR Wrist')).toBeInTheDocument();
    expect(screen.getByText('not validating')).toBeInTheDocument();
    expect(useAppStore.getState().pendingReportOpen).toBeNull();
  });

  it.each([
    ['validation request', () => useAppStore.getState().setPendingReportValidation({ reportId: 9, openValidation: true }), 'ReportsPage: Failed to load report:'],
    ['dashboard pick', () => useAppStore.getState().setPendingReportOpen(9), 'ReportsPage: Failed to open report from dashboard:'],
  ])('a %s that cannot be fetched is logged, dropped and leaves the list', async (_name, ask, line) => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    const failure = new Error('not found');
    vi.spyOn(reportService, 'getReportById').mockRejectedValue(failure);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    ask();
    showPage();
    await waitFor(() => expect(log).toHaveBeenCalledWith(line, failure));
    expect(useAppStore.getState().pendingReportValidation).toBeNull();
    expect(useAppStore.getState().pendingReportOpen).toBeNull();
    expect(screen.getByText('CT Brain Plain')).toBeInTheDocument();
    expect(detail()).not.toBeInTheDocument();
  });

  it('a request over an open report with unsaved changes asks first and keeps it on no', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    vi.spyOn(reportService, 'getReportById').mockImplementation(async (id) => (id === 77 ? report(77, 'CT Chest') : FIRST[0]));
    showPage();
    await openFromList('CT Brain Plain');
    const ask = vi.fn().mockResolvedValue(false);
    leaveGuard.setDirty(true);
    leaveGuard.setAsk(ask);

    act(() => useAppStore.getState().setPendingReportValidation({ reportId: 77, openValidation: true }));
    await waitFor(() => expect(ask).toHaveBeenCalled());
    expect(screen.getByText('Detail of 101: CT Brain Plain')).toBeInTheDocument();
    expect(screen.queryByText(/Detail of 77/)).not.toBeInTheDocument();
  });
});
