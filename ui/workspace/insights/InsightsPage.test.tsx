import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api';
import { insightsService, type Fidelity, type ImpactUser, type QuorixKpis } from '../../services/insights';
import InsightsPage from './InsightsPage';
import {
  FIDELITY,
  NO_FAILURES,
  PLATFORM_NONE,
  QUORIX_KPIS,
  TEAM,
  USER_DETAIL,
  heatmap,
  impactUser,
  reviewDetail,
  user,
} from './insightsFixtures';

const pending = <T,>() => new Promise<T>(() => {});

function stubPlatform() {
  vi.spyOn(insightsService, 'getClickhouseKpis').mockResolvedValue(PLATFORM_NONE);
  vi.spyOn(insightsService, 'getClickhouseLeaderboard').mockResolvedValue([]);
  vi.spyOn(insightsService, 'getClickhouseHourly').mockResolvedValue([]);
}

function stubQuorix(kpis: Promise<QuorixKpis> = Promise.resolve(QUORIX_KPIS)) {
  vi.spyOn(insightsService, 'getQuorixKpis').mockReturnValue(kpis);
  vi.spyOn(insightsService, 'getQuorixUsers').mockResolvedValue([
    user('few@example.test', 1),
    user('none@example.test', null, { top_change_type: null }),
    user('asha@example.test', 5),
  ]);
  vi.spyOn(insightsService, 'getQuorixAdoption').mockResolvedValue([{ week: '2026-12-13T18:30:00.000Z', distinct_users: 2, reviews: 3 }]);
  vi.spyOn(insightsService, 'getQuorixChangeTypes').mockResolvedValue([{ change_type: 'wording', count: 2 }]);
  vi.spyOn(insightsService, 'getQuorixHeatmap').mockResolvedValue(heatmap([[1, 14, 3], [2, 9, 1]]));
  vi.spyOn(insightsService, 'getQuorixCriticFailures').mockResolvedValue(NO_FAILURES);
}

/** `fidelity` is an answer, or a function making one when it is asked for (a rejection made ahead of time would go unhandled). */
function stubImpact(users: ImpactUser[], fidelity: Promise<Fidelity> | (() => Promise<Fidelity>) = Promise.resolve(FIDELITY)) {
  vi.spyOn(insightsService, 'getImpactTeam').mockResolvedValue(TEAM);
  vi.spyOn(insightsService, 'getImpactPerUser').mockResolvedValue(users);
  return vi.spyOn(insightsService, 'getFidelity').mockImplementation(typeof fidelity === 'function' ? fidelity : () => fidelity);
}

const tab = (name: string) => userEvent.click(screen.getByRole('tab', { name }));
const columnOf = (table: HTMLElement, index: number) =>
  within(table)
    .getAllByRole('row')
    .slice(1)
    .map((row) => row.querySelectorAll('td')[index].textContent);

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  stubPlatform();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('the platform tab', () => {
  it('shows "—" and "No data" for figures the backend could not compute', async () => {
    render(<InsightsPage />);
    expect(await screen.findByRole('region', { name: 'QC today' })).toHaveTextContent('—');
    expect(screen.getByRole('region', { name: 'Active now' })).toHaveTextContent('— on break');
    expect(within(screen.getByRole('region', { name: 'Last 7 days — leaderboard' })).getByText('No data')).toBeInTheDocument();
    expect(within(screen.getByRole('region', { name: 'Last 24h — hourly' })).getByText('No data')).toBeInTheDocument();
    expect(insightsService.getClickhouseLeaderboard).toHaveBeenCalledWith(7, 30);
    expect(insightsService.getClickhouseHourly).toHaveBeenCalledWith(1);
  });

  it.each([
    [new NetworkError('Access forbidden - Please check your permissions or login again'), 'Access forbidden - Please check your permissions or login again'],
    [new Error(''), 'Failed to load'],
  ])('shows a failure in place: %s', async (error, text) => {
    vi.mocked(insightsService.getClickhouseKpis).mockRejectedValue(error);
    render(<InsightsPage />);
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    // The rest of the page stays usable.
    stubQuorix();
    await tab('On Quorix');
    expect(await screen.findByTestId('kpi-reviews-total')).toHaveTextContent('3');
  });

  it('sorts the leaderboard by reports at first, and by name (else e-mail) on request, missing ones last', async () => {
    vi.mocked(insightsService.getClickhouseLeaderboard).mockResolvedValue([
      { facilitator_id: '1', name: 'Zoya', email: 'z@x.test', reports: 4, median_minutes: 9.26 },
      { facilitator_id: '2', name: null, email: 'b@x.test', reports: null, median_minutes: null },
      { facilitator_id: '3', name: 'Arun', email: 'a@x.test', reports: 11, median_minutes: 7 },
    ]);
    render(<InsightsPage />);
    const table = await screen.findByRole('table', { name: 'Last 7 days — leaderboard' });
    expect(columnOf(table, 1)).toEqual(['11', '4', '—']);
    expect(columnOf(table, 2)).toEqual(['7.0', '9.3', '—']);
    await userEvent.click(within(table).getByRole('button', { name: 'Reports (7d)' }));
    expect(columnOf(table, 1)).toEqual(['4', '11', '—']);
    await userEvent.click(within(table).getByRole('button', { name: 'QC peep' }));
    expect(columnOf(table, 0)).toEqual(['Zoyaz@x.test', 'b@x.test', 'Aruna@x.test']);
  });
});

describe('the Quorix tab', () => {
  it('loads when shown and draws its figures, table, heat map and empty failure list', async () => {
    stubQuorix();
    render(<InsightsPage />);
    expect(insightsService.getQuorixKpis).not.toHaveBeenCalled();
    await tab('On Quorix');

    expect(await screen.findByTestId('kpi-critic-pass')).toHaveTextContent('66.7%');
    expect(screen.getByRole('region', { name: 'Avg iterations / review' })).toHaveTextContent('1.33');
    const table = screen.getByRole('table', { name: 'Per-user activity on Quorix' });
    expect(columnOf(table, 0)).toEqual(['asha@example.test', 'few@example.test', 'none@example.test']);
    await userEvent.click(within(table).getByRole('button', { name: 'Reviews' }));
    expect(columnOf(table, 0)).toEqual(['few@example.test', 'asha@example.test', 'none@example.test']);
    expect(columnOf(table, 5)).toEqual(['wording', 'wording', '—']);

    expect(screen.getByRole('gridcell', { name: 'Tue 14:00 IST — 3 reviews' })).toHaveStyle({ background: 'rgba(99, 102, 241, 1.000)' });
    expect(screen.getByRole('gridcell', { name: 'Wed 09:00 IST — 1 review' })).toBeInTheDocument();
    expect(screen.getByText('Max: 3 reviews/hour')).toBeInTheDocument();
    expect(screen.getByText('No critic failures in the last 30 days. Good run.')).toBeInTheDocument();
    expect(screen.getByText('w/ 14 Dec')).toBeInTheDocument();
    expect(screen.getByText('2 users · 3 reviews')).toBeInTheDocument();
    expect(insightsService.getQuorixCriticFailures).toHaveBeenCalledWith(30, 10);
  });

  it('draws no heat map when nothing was saved', async () => {
    stubQuorix();
    vi.mocked(insightsService.getQuorixHeatmap).mockResolvedValue(heatmap([]));
    render(<InsightsPage />);
    await tab('On Quorix');
    const panel = await screen.findByRole('region', { name: 'When Quorix is used — IST heatmap' });
    expect(within(panel).getByText('No data')).toBeInTheDocument();
    expect(within(panel).queryByRole('grid')).toBeNull();
  });

  it('lists critic-failure reasons with their failed counts and samples', async () => {
    stubQuorix();
    vi.mocked(insightsService.getQuorixCriticFailures).mockResolvedValue({
      window_days: 30,
      reviews_failed: 1,
      reviews_in_window: 3,
      top_reasons: [
        { reason: 'Missing laterality', count: 2, count_failed: 1, sample: 'Missing laterality: right or left' },
        { reason: 'Unit mismatch', count: 1, count_failed: 0, sample: null },
      ],
    });
    render(<InsightsPage />);
    await tab('On Quorix');
    const reasons = await screen.findAllByTestId('critic-reason');
    expect(reasons.map((r) => r.textContent)).toEqual(['Missing laterality2 (1 failed)e.g. Missing laterality: right or left', 'Unit mismatch1']);
    expect(screen.getByText('(last 30d — 1 of 3 reviews failed)')).toBeInTheDocument();
  });
});

describe('the impact tab', () => {
  it('asks for the fidelity only after both main figures came, and fills it in', async () => {
    let answer: (f: Fidelity) => void = () => {};
    const fidelity = stubImpact([impactUser('many@example.test', 6)], new Promise((resolve) => (answer = resolve)));
    let team: (value: typeof TEAM) => void = () => {};
    vi.mocked(insightsService.getImpactTeam).mockReturnValue(new Promise((resolve) => (team = resolve)));
    render(<InsightsPage />);
    await tab('Quorix impact');
    expect(screen.getByText(/first load can take 30-60s/)).toBeInTheDocument();
    expect(fidelity).not.toHaveBeenCalled();

    await act(async () => team(TEAM));
    await waitFor(() => expect(fidelity).toHaveBeenCalledTimes(1));
    const card = screen.getByRole('region', { name: 'Avg Quorix fidelity' });
    expect(card).toHaveTextContent('computing…');
    expect(screen.getByText('Computing per-section fidelity across the team…')).toBeInTheDocument();

    await act(async () => answer(FIDELITY));
    expect(card).toHaveTextContent('88.3%');
    expect(card).toHaveTextContent('across 9 bridged reviews');
    expect(screen.getByRole('region', { name: 'Submitted as-is' })).toHaveTextContent('44.4%near identical:4 · minor edits:3');
    const minutes = screen.getByRole('region', { name: 'Minutes saved / report' });
    expect(minutes).toHaveTextContent('−2.3');
    expect(minutes).toHaveTextContent('baseline 14.2 → 11.9');
    expect(screen.getByRole('region', { name: 'Bridged reviews' })).toHaveTextContent('tier1 6 · tier2 3 · unmatched 1');
    expect(screen.getByRole('region', { name: 'Bridged this month' })).toHaveTextContent('+1.5h (est)');
    const table = screen.getByRole('table', { name: 'Per-user before vs after' });
    expect(columnOf(table, 7)).toEqual(['91%']);
  });

  it('does not ask for the fidelity when a main figure failed', async () => {
    const fidelity = stubImpact([]);
    vi.mocked(insightsService.getImpactPerUser).mockRejectedValue(new NetworkError('Request timed out - server took too long to respond'));
    render(<InsightsPage />);
    await tab('Quorix impact');
    expect(await screen.findByRole('alert')).toHaveTextContent('Request timed out');
    expect(fidelity).not.toHaveBeenCalled();
  });

  it('shows a failed fidelity load as "err" and in the section panel', async () => {
    stubImpact([impactUser('many@example.test', 6)], () => Promise.reject(new NetworkError('boom')));
    render(<InsightsPage />);
    await tab('Quorix impact');
    expect(await screen.findByText('Failed to load fidelity')).toBeInTheDocument();
    expect(screen.getByRole('region', { name: 'Avg Quorix fidelity' })).toHaveTextContent('err');
    expect(columnOf(screen.getByRole('table', { name: 'Per-user before vs after' }), 7)).toEqual(['—']);
  });

  it('fades low-sample users and hides them on request', async () => {
    stubImpact([impactUser('many@example.test', 6), impactUser('four@example.test', 4, { delta_min: -1 })]);
    render(<InsightsPage />);
    await tab('Quorix impact');
    const table = await screen.findByRole('table', { name: 'Per-user before vs after' });
    const low = within(table).getByText('four@example.test').closest('tr')!;
    expect(low).toHaveAttribute('title', 'Low sample (bridged_count=4)');
    expect(low.className).toContain('opacity-50');
    expect(low).toHaveTextContent('+1.0');
    expect(within(table).getByText('many@example.test').closest('tr')).not.toHaveAttribute('title');

    await userEvent.click(screen.getByRole('checkbox', { name: 'Hide low-sample users' }));
    expect(within(table).queryByText('four@example.test')).toBeNull();
    expect(within(table).getByText('many@example.test')).toBeInTheDocument();
  });

  it('drops the answers of a tab that was left before they came', async () => {
    let kpis: (value: QuorixKpis) => void = () => {};
    stubQuorix(new Promise((resolve) => (kpis = resolve)));
    stubImpact([], pending());
    render(<InsightsPage />);
    await tab('On Quorix');
    await tab('Quorix impact');
    await act(async () => kpis(QUORIX_KPIS));
    expect(screen.queryByTestId('kpi-reviews-total')).toBeNull();
    // Coming back loads afresh.
    await tab('On Quorix');
    expect(insightsService.getQuorixKpis).toHaveBeenCalledTimes(2);
  });
});

describe('the user and review dialogs', () => {
  beforeEach(() => {
    stubQuorix();
    vi.spyOn(insightsService, 'getQuorixUserDetail').mockResolvedValue(USER_DETAIL);
    vi.spyOn(insightsService, 'getFidelity').mockRejectedValue(new NetworkError('no fidelity'));
    vi.spyOn(insightsService, 'getImpactTrend').mockResolvedValue({ first_quorix_use: null, series: [] });
  });

  async function openUser() {
    render(<InsightsPage />);
    await tab('On Quorix');
    await userEvent.click(await screen.findByText('asha@example.test'));
    return screen.findByRole('dialog', { name: 'Asha Rao' });
  }

  it('shows a user with every review, newest first, and leaves out what failed quietly', async () => {
    const dialog = await openUser();
    expect(insightsService.getQuorixUserDetail).toHaveBeenCalledWith('asha@example.test');
    expect(insightsService.getImpactTrend).toHaveBeenCalledWith('asha@example.test', 13);
    expect(await within(dialog).findByTestId('user-total-reviews')).toHaveTextContent('2');
    const table = within(dialog).getByRole('table', { name: 'All Quorix reviews' });
    expect(columnOf(table, 1)).toEqual(['finding', 'wording']);
    expect(columnOf(table, 4)).toEqual(['IMPRESSION', '—']);
    expect(columnOf(table, 5)).toEqual(['✗', '✓']);
    expect(columnOf(table, 6)).toEqual(['↑', '·']);
    expect(columnOf(table, 8)).toEqual(['5512 PID', '—']);
    expect(columnOf(table, 9)).toEqual(['300→320', '120→118']);
    expect(within(dialog).queryByText('Time-per-report trend')).toBeNull();
    expect(within(dialog).queryByText('Per-section fidelity vs Corvane submitted')).toBeNull();
    expect(within(dialog).queryByRole('alert')).toBeNull();
  });

  it('opens a review over the user, goes back to the user, and closes both with Escape', async () => {
    const detail = vi.spyOn(insightsService, 'getReviewDetail').mockResolvedValue(reviewDetail());
    const dialog = await openUser();
    await userEvent.click(await within(dialog).findByText('finding'));

    const review = await screen.findByRole('dialog', { name: 'Review bbbbbbbb…' });
    expect(detail).toHaveBeenCalledWith('bbbbbbbb-1111-2222-3333-444444444444');
    expect(screen.queryByRole('dialog', { name: 'Asha Rao' })).toBeNull();
    expect(await within(review).findByText('Not bridged to ClickHouse')).toBeInTheDocument();
    expect(within(review).getByText('Critic fail')).toBeInTheDocument();
    expect(within(review).getByText('Critic issues (2)')).toBeInTheDocument();
    expect(within(review).getByText('{"code":7}')).toBeInTheDocument();
    expect(within(review).queryByRole('tab', { name: 'Submitted vs Quorix' })).toBeNull();
    await userEvent.click(within(review).getByRole('tab', { name: 'Sections (1)' }));
    expect(within(review).getByText('changed')).toBeInTheDocument();
    await userEvent.click(within(review).getByRole('tab', { name: 'Iterations (0)' }));
    expect(within(review).getByText('No iterations recorded')).toBeInTheDocument();

    await userEvent.click(within(review).getByRole('button', { name: 'Back to user' }));
    expect(await screen.findByRole('dialog', { name: 'Asha Rao' })).toBeVisible();
    // The user was not fetched again.
    expect(insightsService.getQuorixUserDetail).toHaveBeenCalledTimes(1);

    await userEvent.click(within(screen.getByRole('dialog', { name: 'Asha Rao' })).getByText('finding'));
    await screen.findByRole('dialog', { name: 'Review bbbbbbbb…' });
    await userEvent.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('fetches the comparison of a bridged review when its tab first opens', async () => {
    vi.spyOn(insightsService, 'getReviewDetail').mockResolvedValue(
      reviewDetail({ bridge: { ch_report_id: '5512', ch_order_id: 'ORD-9', patient_id_extracted: 'P-77', tier: 'tier1_patient_id' } }),
    );
    const comparison = vi.spyOn(insightsService, 'getReviewComparison').mockResolvedValue({
      similarity_overall: 0.934,
      verdict: 'something_else',
      quorix_chars: 300,
      submitted_chars: 310,
      char_diff: 10,
      ch_report_id: '5512',
      ch_order_id: 'ORD-9',
      by_section: { FINDINGS: { similarity: 0.98, quorix_chars: 200, submitted_chars: 205, char_diff: 5 } },
      quorix_full_text: 'A',
      submitted_full_text: 'B',
    });
    const dialog = await openUser();
    await userEvent.click(await within(dialog).findByText('finding'));
    const review = await screen.findByRole('dialog', { name: 'Review bbbbbbbb…' });
    expect(await within(review).findByText('tier1 (patient ID)')).toBeInTheDocument();
    expect(comparison).not.toHaveBeenCalled();

    await userEvent.click(within(review).getByRole('tab', { name: 'Submitted vs Quorix' }));
    const overall = await within(review).findByRole('region', { name: 'Overall similarity' });
    expect(overall).toHaveTextContent('93%Rewritten');
    expect(within(review).getByRole('region', { name: 'Submitted chars' })).toHaveTextContent('310+10');
    await userEvent.click(within(review).getByRole('tab', { name: 'Edited report' }));
    await userEvent.click(within(review).getByRole('tab', { name: 'Submitted vs Quorix' }));
    expect(comparison).toHaveBeenCalledTimes(1);
  });

  it('shows "Failed to load comparison" when the submitted report cannot be had', async () => {
    vi.spyOn(insightsService, 'getReviewDetail').mockResolvedValue(
      reviewDetail({ bridge: { ch_report_id: '5512', ch_order_id: null, patient_id_extracted: null, tier: 'tier2_time_window' } }),
    );
    vi.spyOn(insightsService, 'getReviewComparison').mockRejectedValue(new NetworkError('Not found', { status: 404 }));
    const dialog = await openUser();
    await userEvent.click(await within(dialog).findByText('finding'));
    const review = await screen.findByRole('dialog', { name: 'Review bbbbbbbb…' });
    await userEvent.click(await within(review).findByRole('tab', { name: 'Submitted vs Quorix' }));
    expect(await within(review).findByRole('alert')).toHaveTextContent('Failed to load comparison');
  });
});
