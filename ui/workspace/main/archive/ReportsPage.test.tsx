import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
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

const rowFor = (name: string) => screen.getByText(name).closest('tr')!;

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
  vi.useRealTimers();
});

describe('the reports archive', () => {
  it('shows eight skeleton rows while the first page loads, then the reports', async () => {
    const answer = deferred<ReportsPageAnswer>();
    const list = vi.spyOn(reportService, 'listReports').mockReturnValue(answer.promise);
    showPage();

    expect(screen.getAllByTestId('skeleton-row')).toHaveLength(8);
    expect(screen.getByRole('columnheader', { name: 'Report ID' })).toBeInTheDocument();
    expect(list).toHaveBeenCalledWith({ page: 1, page_size: 16 });

    await act(async () => answer.resolve(page(FIRST)));
    expect(screen.queryByTestId('skeleton-row')).not.toBeInTheDocument();
    expect(screen.getByRole('columnheader', { name: 'ID' })).toBeInTheDocument();
    const headings = screen.getAllByRole('columnheader').map((th) => th.textContent);
    expect(headings).toEqual(['ID', 'Study Name', 'Patient', 'Modality', 'Status', 'Diagnostic Tags', 'Updated', '']);

    const ct = within(rowFor('CT Brain Plain'));
    expect(ct.getByText('101')).toBeInTheDocument();
    expect(ct.getByText('CT Head')).toBeInTheDocument();
    expect(ct.getByText('50y, Female')).toBeInTheDocument();
    expect(ct.getByText('Draft')).toBeInTheDocument();
    expect(ct.getByText('Normal study', { ignore: '[aria-hidden="true"] *' })).toBeInTheDocument();
    // A report without a title is named by the start of its transcript.
    expect(within(rowFor('XR chest two views')).getByText('XR Chest')).toBeInTheDocument();
    expect(screen.getByText('3 total reports')).toBeInTheDocument();
    expect(screen.getByText('Page 1 of 1 (3 reports)')).toBeInTheDocument();
    expect(screen.getByText('All results on this page')).toBeInTheDocument();
  });

  it('says so when there are no reports, without a footer', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page([]));
    showPage();
    expect(await screen.findByText('No reports yet')).toBeInTheDocument();
    expect(screen.getByText('Start by creating a new report using the floating window (Ctrl+Shift+Space).')).toBeInTheDocument();
    expect(screen.queryByText(/^Page /)).not.toBeInTheDocument();
  });

  it('searches the page by name and id, and clears a search that found nothing', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    showPage();
    await screen.findByText('CT Brain Plain');
    const search = screen.getByPlaceholderText('Search reports...');

    fireEvent.change(search, { target: { value: '42' } });
    expect(screen.getByText('MRI Knee')).toBeInTheDocument();
    expect(screen.queryByText('CT Brain Plain')).not.toBeInTheDocument();
    expect(screen.getByText('1 matching')).toBeInTheDocument();

    fireEvent.change(search, { target: { value: 'pelvis' } });
    expect(screen.getByText('No results found')).toBeInTheDocument();
    expect(screen.getByText('No reports match "pelvis". Try a different search term.')).toBeInTheDocument();
    expect(screen.getByText('0 matching')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Clear Search' }));
    expect(search).toHaveValue('');
    expect(screen.getByText('CT Brain Plain')).toBeInTheDocument();
    expect(screen.queryByText(/matching$/)).not.toBeInTheDocument();
  });

  it('pages through the reports sixteen at a time', async () => {
    const list = vi
      .spyOn(reportService, 'listReports')
      .mockImplementation(async ({ page: at = 1 } = {}) => page([report(at * 100, `Study on page ${at}`)], 40, 3, at));
    showPage();
    await screen.findByText('Study on page 1');
    expect(screen.getByText('Page 1 of 3 (40 reports)')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Prev' })).toBeDisabled();
    expect(screen.getAllByRole('button', { name: /^\d$/ }).map((b) => b.textContent)).toEqual(['1', '2', '3']);

    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    await screen.findByText('Study on page 2');
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    await screen.findByText('Study on page 3');
    expect(screen.getByText('Page 3 of 3 (40 reports)')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Next' })).toBeDisabled();
    expect(list.mock.calls.map(([params]) => params)).toEqual([
      { page: 1, page_size: 16 },
      { page: 2, page_size: 16 },
      { page: 3, page_size: 16 },
    ]);
  });

  it('keeps the newest list when an older answer arrives late', async () => {
    const first = deferred<ReportsPageAnswer>();
    vi.spyOn(reportService, 'listReports')
      .mockReturnValueOnce(first.promise)
      .mockResolvedValueOnce(page([report(300, 'US Abdomen'), ...FIRST]));
    showPage();
    // A report is generated while the first load is still on its way.
    act(() => shell.deliver({ kind: 'event', event: 'report-generated', payload: null }));
    await screen.findByText('US Abdomen');
    await act(async () => first.resolve(page(FIRST)));
    expect(screen.getByText('US Abdomen')).toBeInTheDocument();
    expect(screen.getByText('4 total reports')).toBeInTheDocument();
  });

  it('keeps the rows on screen when a reload fails', async () => {
    const list = vi.spyOn(reportService, 'listReports').mockResolvedValueOnce(page(FIRST));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    showPage();
    await screen.findByText('CT Brain Plain');

    list.mockRejectedValueOnce(new Error('backend down'));
    act(() => shell.deliver({ kind: 'event', event: 'report-generated', payload: null }));
    await waitFor(() => expect(log).toHaveBeenCalledWith('Failed to load reports:', expect.any(Error)));
    expect(screen.getByText('CT Brain Plain')).toBeInTheDocument();
    expect(list).toHaveBeenCalledTimes(2);
  });

  it('reloads when a report was generated in another window', async () => {
    const list = vi.spyOn(reportService, 'listReports').mockResolvedValueOnce(page(FIRST));
    showPage();
    await screen.findByText('CT Brain Plain');
    list.mockResolvedValueOnce(page([report(300, 'US Abdomen'), ...FIRST]));
    act(() => shell.deliver({ kind: 'event', event: 'report-generated', payload: null }));
    expect(await screen.findByText('US Abdomen')).toBeInTheDocument();
    expect(screen.getByText('4 total reports')).toBeInTheDocument();
  });
});

describe('deleting a report', () => {
  async function askToDelete(name: string) {
    await screen.findByText(name);
    fireEvent.click(within(rowFor(name)).getByRole('button', { name: 'Delete report' }));
    return screen.findByRole('alertdialog');
  }

  it('does nothing when the question is cancelled, and opens nothing', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    const remove = vi.spyOn(reportService, 'deleteReport');
    const open = vi.spyOn(reportService, 'getReportById');
    showPage();
    const dialog = await askToDelete('MRI Knee');
    expect(within(dialog).getByText('Delete report?')).toBeInTheDocument();
    expect(within(dialog).getByText('This will permanently delete the report and all versions.')).toBeInTheDocument();

    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument());
    expect(remove).not.toHaveBeenCalled();
    expect(open).not.toHaveBeenCalled();
    expect(screen.getByText('MRI Knee')).toBeInTheDocument();
  });

  it('deletes on yes and reloads the page', async () => {
    const list = vi.spyOn(reportService, 'listReports').mockResolvedValueOnce(page(FIRST)).mockResolvedValueOnce(page([FIRST[0], FIRST[2]]));
    const remove = vi.spyOn(reportService, 'deleteReport').mockResolvedValue();
    showPage();
    const dialog = await askToDelete('MRI Knee');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));

    await waitFor(() => expect(screen.queryByText('MRI Knee')).not.toBeInTheDocument());
    expect(remove).toHaveBeenCalledWith(142);
    expect(list).toHaveBeenCalledTimes(2);
    expect(screen.getByText('2 total reports')).toBeInTheDocument();
  });

  it('steps back a page when the deleted report was the last one on the last page', async () => {
    const list = vi
      .spyOn(reportService, 'listReports')
      .mockResolvedValueOnce(page([report(1, 'Study on page 1')], 17, 2, 1))
      .mockResolvedValueOnce(page([report(17, 'Alone on page 2')], 17, 2, 2))
      .mockResolvedValueOnce(page([], 16, 1, 2))
      .mockResolvedValueOnce(page([report(1, 'Study on page 1')], 16, 1, 1));
    vi.spyOn(reportService, 'deleteReport').mockResolvedValue();
    showPage();
    await screen.findByText('Study on page 1');
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    const dialog = await askToDelete('Alone on page 2');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));

    expect(await screen.findByText('Study on page 1')).toBeInTheDocument();
    expect(screen.getByText('Page 1 of 1 (16 reports)')).toBeInTheDocument();
    expect(list.mock.calls.map(([params]) => params?.page)).toEqual([1, 2, 2, 1]);
  });

  it.each([
    ['the error’s message', new Error('report is locked'), 'Failed to delete report: report is locked'],
    ['"Unknown error" without one', new Error(''), 'Failed to delete report: Unknown error'],
  ])('tells the user when deleting fails, with %s', async (_name, failure, text) => {
    const list = vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    vi.spyOn(reportService, 'deleteReport').mockRejectedValue(failure);
    showPage();
    const dialog = await askToDelete('MRI Knee');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));

    const toast = (await screen.findByText(text)).closest('li')!;
    expect(within(toast).getByText('Error')).toBeInTheDocument();
    expect(screen.getByText('MRI Knee')).toBeInTheDocument();
    expect(list).toHaveBeenCalledTimes(1);
  });
});

describe('the report id cell', () => {
  it('copies the id without opening the report and shows a tick for two seconds', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    const open = vi.spyOn(reportService, 'getReportById');
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    showPage();
    await screen.findByText('MRI Knee');
    vi.useFakeTimers();

    await act(async () => {
      fireEvent.click(within(rowFor('MRI Knee')).getByRole('button', { name: 'Copy ID' }));
    });
    expect(writeText).toHaveBeenCalledWith('142');
    expect(within(rowFor('MRI Knee')).getByLabelText('Copied')).toBeInTheDocument();
    expect(open).not.toHaveBeenCalled();

    await act(async () => vi.advanceTimersByTime(2000));
    expect(within(rowFor('MRI Knee')).queryByLabelText('Copied')).not.toBeInTheDocument();
  });

  it('logs a refused copy and shows no tick', async () => {
    vi.spyOn(reportService, 'listReports').mockResolvedValue(page(FIRST));
    const refused = new Error('not allowed');
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn().mockRejectedValue(refused) }, configurable: true });
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    showPage();
    await screen.findByText('MRI Knee');
    fireEvent.click(within(rowFor('MRI Knee')).getByRole('button', { name: 'Copy ID' }));
    await waitFor(() => expect(log).toHaveBeenCalledWith('Failed to copy Report ID:', refused));
    expect(screen.queryByLabelText('Copied')).not.toBeInTheDocument();
  });
});
