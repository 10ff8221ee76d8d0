import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { qcReviewService, type QcHistoryItem, type QcHistoryPage as HistoryPage } from '../../services/qc';
import QcHistoryPage from './QcHistoryPage';

const item = (n: number, overrides: Partial<QcHistoryItem> = {}): QcHistoryItem => ({
  id: `review-${n}`,
  created_at: '2026-03-10T09:30:00',
  patient_info: { age: 40 + n, gender: 'F', modality: 'MRI', study_name: `Study ${n}` },
  change_type: 'add',
  execution_path: 'surgical',
  critic_passed: n % 2 === 0,
  rejected_count: n % 3,
  ...overrides,
});

const pageOf = (page: number, total: number): HistoryPage => {
  const first = (page - 1) * 20;
  const count = Math.max(0, Math.min(20, total - first));
  return { items: Array.from({ length: count }, (_, i) => item(first + i + 1)), total };
};

/** A history whose answers the test releases by hand, page by page. */
function pendingHistory() {
  const waiting = new Map<number, { resolve(page: HistoryPage): void; reject(error: Error): void }>();
  const listHistory = vi.spyOn(qcReviewService, 'listHistory').mockImplementation(
    (page = 1) => new Promise((resolve, reject) => waiting.set(page, { resolve, reject })),
  );
  return {
    listHistory,
    async answer(page: number, data: HistoryPage) {
      await act(async () => waiting.get(page)!.resolve(data));
    },
    async fail(page: number, message: string) {
      await act(async () => waiting.get(page)!.reject(new Error(message)));
    },
  };
}

function show() {
  return render(
    <MemoryRouter>
      <QcHistoryPage />
    </MemoryRouter>,
  );
}

const rows = () => within(screen.getByRole('region', { name: 'All reviews' })).getAllByRole('row').slice(1);

afterEach(() => {
  vi.restoreAllMocks();
});

describe('QcHistoryPage', () => {
  it('shows six skeleton rows, then the first page of 20', async () => {
    const history = pendingHistory();
    show();
    expect(screen.getAllByTestId('skeleton-row')).toHaveLength(6);
    expect(history.listHistory).toHaveBeenCalledWith(1, 20);
    await history.answer(1, pageOf(1, 45));
    expect(screen.queryByTestId('skeleton-row')).not.toBeInTheDocument();
    expect(screen.getByText('45 reviews saved')).toBeInTheDocument();
    expect(screen.getByText('Showing 1–20 of 45')).toBeInTheDocument();
    expect(screen.getByText('Page 1 of 3')).toBeInTheDocument();
    expect(rows()).toHaveLength(20);
    expect(rows()[0]).toHaveTextContent(/Mar 10, 2026.*41y, F.*MRI.*Study 1.*Add.*surgical.*Issues.*1/);
    expect(screen.getByRole('button', { name: 'Previous page' })).toBeDisabled();
  });

  it('keeps the page shown while the next loads, then moves on; the last page disables next', async () => {
    const history = pendingHistory();
    show();
    await history.answer(1, pageOf(1, 45));
    await userEvent.click(screen.getByRole('button', { name: 'Next page' }));
    expect(screen.getByText('Loading…')).toBeInTheDocument();
    expect(rows()).toHaveLength(20);
    expect(screen.getByRole('button', { name: 'Next page' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Previous page' })).toBeDisabled();
    await history.answer(2, pageOf(2, 45));
    await userEvent.click(screen.getByRole('button', { name: 'Next page' }));
    await history.answer(3, pageOf(3, 45));
    expect(screen.getByText('Showing 41–45 of 45')).toBeInTheDocument();
    expect(screen.getByText('Page 3 of 3')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Next page' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Previous page' })).toBeEnabled();
  });

  it.each([
    ['one review', 1, '1 review saved'],
    ['several', 2, '2 reviews saved'],
  ])('counts %s', async (_name, total, text) => {
    const history = pendingHistory();
    show();
    await history.answer(1, pageOf(1, total));
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it('shows the empty state without reviews', async () => {
    const history = pendingHistory();
    show();
    await history.answer(1, { items: [], total: 0 });
    expect(screen.getByText('No saved reviews yet.')).toBeInTheDocument();
    expect(screen.getByText('Run an edit on the QC Review page and click Save to log it here.')).toBeInTheDocument();
    expect(screen.getByText('Page 1 of 1')).toBeInTheDocument();
  });

  it('replaces the table with a red banner on failure and still lets the reviewer page back', async () => {
    const history = pendingHistory();
    show();
    await history.answer(1, pageOf(1, 45));
    await userEvent.click(screen.getByRole('button', { name: 'Next page' }));
    await history.fail(2, 'Backend unavailable');
    expect(screen.getByRole('alert')).toHaveTextContent('Backend unavailable');
    expect(screen.queryByRole('table')).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Previous page' }));
    await history.answer(1, pageOf(1, 45));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(rows()).toHaveLength(20);
  });

  it('emphasises rejected counts above zero and shows an unreadable date as it came', async () => {
    const history = pendingHistory();
    show();
    await history.answer(1, { items: [item(2, { created_at: 'garbled', rejected_count: 2 }), item(3, { rejected_count: 0 })], total: 2 });
    const [first, second] = rows();
    expect(first).toHaveTextContent('garbled');
    expect(within(first).getByText('2')).toHaveClass('font-semibold');
    expect(within(second).getByText('0')).not.toHaveClass('font-semibold');
  });
});
