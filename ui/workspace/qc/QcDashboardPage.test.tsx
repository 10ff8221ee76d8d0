import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { qcReviewService, type QcHistoryItem, type QcHistoryPage, type QcStats } from '../../services/qc';
import QcDashboardPage from './QcDashboardPage';

const STATS: QcStats = { total: 20, this_week: 4, passed: 15, by_change_type: { add: 10, remove: 5, replace: 20, structure_change: 3, shorten: 2 } };

const item = (id: string, overrides: Partial<QcHistoryItem> = {}): QcHistoryItem => ({
  id,
  created_at: new Date(Date.now() - 5 * 60_000).toISOString(),
  patient_info: { age: 58, gender: 'M', modality: 'CT', study_name: 'CT Chest Plain' },
  change_type: 'set_section',
  execution_path: 'surgical',
  critic_passed: true,
  rejected_count: 0,
  ...overrides,
});

function show(stats: Promise<QcStats>, history: Promise<QcHistoryPage>) {
  const getStats = vi.spyOn(qcReviewService, 'getStats').mockReturnValue(stats);
  const listHistory = vi.spyOn(qcReviewService, 'listHistory').mockReturnValue(history);
  const view = render(
    <MemoryRouter initialEntries={['/qc-dashboard']}>
      <Routes>
        <Route path="/qc-dashboard" element={<QcDashboardPage />} />
        <Route path="/qc-history" element={<p>history page</p>} />
        <Route path="/qc-review" element={<p>review page</p>} />
      </Routes>
    </MemoryRouter>,
  );
  return { getStats, listHistory, view };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('QcDashboardPage', () => {
  it('loads statistics and the ten most recent reviews once, and shows the cards', async () => {
    const { getStats, listHistory } = show(Promise.resolve(STATS), Promise.resolve({ items: [item('a'), item('b', { critic_passed: false, change_type: null, patient_info: { age: null, gender: null, modality: null, study_name: null } })], total: 2 }));
    expect(await screen.findByTestId('total-reviews')).toHaveTextContent('20');
    expect(getStats).toHaveBeenCalledTimes(1);
    expect(listHistory).toHaveBeenCalledWith(1, 10);
    expect(screen.getByText('+4 this week')).toBeInTheDocument();
    expect(screen.getByTestId('pass-rate')).toHaveTextContent('75%');
    expect(screen.getByText('OK')).toBeInTheDocument();
    expect(screen.getByText('15 of 20 reviews')).toBeInTheDocument();
    expect(screen.getAllByTestId('mix-entry').map((e) => e.textContent)).toEqual(['Replace50%', 'Add25%', 'Remove13%', 'Structure change8%']);

    const rows = within(screen.getByRole('region', { name: 'Recent Reviews' })).getAllByRole('row').slice(1);
    expect(rows[0]).toHaveTextContent(/5m ago.*58y, M.*CT.*CT Chest Plain.*Set section.*Passed/);
    expect(rows[1]).toHaveTextContent(/—.*—.*—.*Issues/);
    expect(screen.getByText('Showing 2 most recent')).toBeInTheDocument();
  });

  it('shows 0 % without a badge, no weekly badge and the empty states without reviews', async () => {
    show(Promise.resolve({ total: 0, this_week: 0, passed: 0, by_change_type: {} }), Promise.resolve({ items: [], total: 0 }));
    expect(await screen.findByTestId('pass-rate')).toHaveTextContent('0%');
    for (const badge of ['Healthy', 'OK', 'Low']) expect(screen.queryByText(badge)).not.toBeInTheDocument();
    expect(screen.queryByText(/this week/)).not.toBeInTheDocument();
    expect(screen.getByText('No activity in the last 30 days.')).toBeInTheDocument();
    expect(screen.getByText('No saved reviews yet')).toBeInTheDocument();
    expect(screen.getByText('Run an edit on the QC Review page and click Save.')).toBeInTheDocument();
  });

  it('shows a failure in a red banner and keeps what did load', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    show(Promise.reject(new Error('Access forbidden')), Promise.resolve({ items: [item('a')], total: 1 }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Access forbidden');
    expect(screen.getByText('Showing 1 most recent')).toBeInTheDocument();
  });

  it.each([
    ['View All', 'history page'],
    ['View all reviews', 'history page'],
    ['New review', 'review page'],
  ])('"%s" goes to the %s', async (label, target) => {
    show(Promise.resolve(STATS), Promise.resolve({ items: [item('a')], total: 1 }));
    await screen.findByText('Showing 1 most recent');
    await userEvent.click(screen.getByRole('button', { name: label }));
    expect(screen.getByText(target)).toBeInTheDocument();
  });
});
