import { describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api';
import type { BackendClient } from '../shared/backend';
import { fakeBackend, ok } from '../shared/fakeBackend';
import { createDashboardService } from './dashboardService';
import { createInsightsService } from './insightsService';

/** A client whose `get` answers `answer` and records the path and options of each call. */
function recordingClient(answer: unknown) {
  const get = vi.fn(async () => answer);
  return { client: { get } as unknown as BackendClient, get };
}

describe('insights requests', () => {
  const LIST = { items: [] };
  it.each([
    ['getClickhouseKpis', [], '/api/v5/insights/clickhouse/kpis', undefined, {}],
    ['getClickhouseLeaderboard', [], '/api/v5/insights/clickhouse/leaderboard?days=7&limit=50', undefined, LIST],
    ['getClickhouseLeaderboard', [7, 30], '/api/v5/insights/clickhouse/leaderboard?days=7&limit=30', undefined, LIST],
    ['getClickhouseHourly', [], '/api/v5/insights/clickhouse/hourly?days=1', undefined, LIST],
    ['getQuorixKpis', [], '/api/v5/insights/quorix/kpis', undefined, {}],
    ['getQuorixUsers', [], '/api/v5/insights/quorix/users', undefined, LIST],
    ['getQuorixAdoption', [], '/api/v5/insights/quorix/adoption', undefined, LIST],
    ['getQuorixChangeTypes', [], '/api/v5/insights/quorix/change-types', undefined, LIST],
    ['getQuorixHeatmap', [], '/api/v5/insights/quorix/heatmap', undefined, {}],
    ['getQuorixCriticFailures', [], '/api/v5/insights/quorix/critic-failures?days=30&limit=20', undefined, {}],
    ['getQuorixCriticFailures', [30, 10], '/api/v5/insights/quorix/critic-failures?days=30&limit=10', undefined, {}],
    ['getQuorixUserDetail', ['a+b/c@x.test'], '/api/v5/insights/quorix/user/a%2Bb%2Fc%40x.test', 90_000, { reviews: [] }],
    ['getReviewDetail', ['../7 a'], '/api/v5/insights/review/..%2F7%20a', 90_000, {}],
    ['getReviewComparison', ['abc'], '/api/v5/insights/review/abc/comparison', 60_000, {}],
    ['getFidelity', [], '/api/v5/insights/fidelity', 120_000, {}],
    ['getImpactTeam', [], '/api/v5/insights/impact/team', 90_000, {}],
    ['getImpactPerUser', [], '/api/v5/insights/impact/per-user', 90_000, LIST],
    ['getImpactTrend', ['q@x.test'], '/api/v5/insights/impact/trend/q%40x.test?weeks_back=13', 60_000, {}],
  ] as const)('%s(%j) asks for %s with time limit %s', async (name, args, path, timeoutMs, answer) => {
    const { client, get } = recordingClient(answer);
    const service = createInsightsService(client);
    await (service[name] as (...a: unknown[]) => Promise<unknown>)(...args);
    expect(get).toHaveBeenCalledWith(path, timeoutMs ? { timeoutMs } : {});
  });

  it('refuses an empty e-mail or id before anything is sent', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { client, get } = recordingClient({});
    const service = createInsightsService(client);
    await expect(service.getQuorixUserDetail('')).rejects.toThrow(TypeError);
    await expect(service.getReviewDetail('')).rejects.toThrow(TypeError);
    expect(get).not.toHaveBeenCalled();
  });

  it('logs a failure with its own text and passes the error on', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const backend = fakeBackend([{ status: 403, body: { detail: 'Admin only' } }]);
    await expect(createInsightsService(backend.client).getQuorixKpis()).rejects.toMatchObject({ status: 403 });
    expect(log).toHaveBeenCalledWith('Failed to load Quorix KPIs:', expect.any(NetworkError));
  });
});

describe('reading the answers', () => {
  const service = (answer: unknown) => createInsightsService(recordingClient(answer).client);

  it.each([
    ['a list without items', (s: ReturnType<typeof service>) => s.getQuorixUsers(), { users: [] }],
    ['a row that is not an object', (s: ReturnType<typeof service>) => s.getImpactPerUser(), { items: [3] }],
    ['an answer that is not an object', (s: ReturnType<typeof service>) => s.getQuorixKpis(), [1, 2]],
    ['a user without reviews', (s: ReturnType<typeof service>) => s.getQuorixUserDetail('a@x.test'), { name: 'A' }],
  ])('refuses %s', async (_, call, answer) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(call(service(answer))).rejects.toThrow(/Invalid response from server/);
  });

  it('reads figures that could not be computed as missing, never as 0', async () => {
    const kpis = await service({ quorix_total: 4, critic_pass_pct: null, avg_iterations: 'n/a' }).getQuorixKpis();
    expect(kpis).toMatchObject({ quorix_total: 4, critic_pass_pct: null, avg_iterations: null, quorix_today: null });
    const team = await service({ minutes_saved_per_report: null, matched_count: 0 }).getImpactTeam();
    expect(team).toMatchObject({ minutes_saved_per_report: null, matched_count: 0, estimated_hours_saved_this_month: null });
  });

  it('fits the heat-map grid to its day and hour labels', async () => {
    const map = await service({ max_count: 5, hours: [0, 1, 2], days: ['Mon', 'Tue'], grid: [[1, 'x', 5, 9], null] }).getQuorixHeatmap();
    expect(map.grid).toEqual([
      [1, 0, 5],
      [0, 0, 0],
    ]);
  });

  it('takes ids given as numbers as text and keeps critic issues as they came', async () => {
    const review = await service({ id: 12, bridge: { ch_report_id: 5512, tier: 'tier2_time_window' }, critic_issues: ['a', { b: 1 }] }).getReviewDetail('12');
    expect(review.id).toBe('12');
    expect(review.bridge).toEqual({ ch_report_id: '5512', ch_order_id: null, patient_id_extracted: null, tier: 'tier2_time_window' });
    expect(review.critic_issues).toEqual(['a', { b: 1 }]);
    expect((await service({ bridge: null }).getReviewDetail('r-1')).bridge).toBeNull();
  });
});

describe('dashboard statistics', () => {
  it('fills in what the answer leaves out', async () => {
    const backend = fakeBackend([ok({ totalReports: 3, weekOverWeekPct: null })]);
    const stats = await createDashboardService(backend.client).getStats();
    expect(backend.requests[0]).toMatchObject({ method: 'GET', path: '/api/v2/dashboard/stats' });
    expect(stats).toMatchObject({ totalReports: 3, weekOverWeekPct: null, dailyReportCounts: [], modalityMix: [], reportsThisWeek: 0 });
  });

  it('refuses an answer that is not an object', async () => {
    const backend = fakeBackend([ok('nope')]);
    await expect(createDashboardService(backend.client).getStats()).rejects.toThrow(/Invalid response/);
  });
});
