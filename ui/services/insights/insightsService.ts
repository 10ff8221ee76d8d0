/** The administrators' insights over "/api/v5/insights": read-only figures that the backend computes. */
import { apiClient } from '../../core/api';
import type { BackendClient } from '../shared/backend';
import { withQuery } from '../shared/query';
import {
  readAdoption,
  readChangeTypes,
  readComparison,
  readCriticFailures,
  readFidelity,
  readHeatmap,
  readHourly,
  readImpactPerUser,
  readImpactTeam,
  readLeaderboard,
  readPlatformKpis,
  readQuorixKpis,
  readQuorixUsers,
  readReviewDetail,
  readTrend,
  readUserDetail,
} from './records';

export const INSIGHTS_BASE = '/api/v5/insights';

/** Time limits of the slow calls: the backend computes these on demand. */
export const USER_DETAIL_TIMEOUT_MS = 90_000;
export const REVIEW_DETAIL_TIMEOUT_MS = 90_000;
export const COMPARISON_TIMEOUT_MS = 60_000;
export const FIDELITY_TIMEOUT_MS = 120_000;
export const IMPACT_TIMEOUT_MS = 90_000;
export const TREND_TIMEOUT_MS = 60_000;

/** Logs a failed operation with its fixed text and passes the error on. */
async function logged<T>(what: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    console.error(what, error);
    throw error;
  }
}

/** An e-mail or review id as one path segment: it can never reach another path. */
function segment(value: string): string {
  if (value === '') throw new TypeError('An empty path segment');
  return encodeURIComponent(value);
}

export function createInsightsService(client: BackendClient) {
  const get = (path: string, timeoutMs?: number) => client.get(`${INSIGHTS_BASE}${path}`, timeoutMs ? { timeoutMs } : {});
  return {
    getClickhouseKpis: () => logged('Failed to load platform KPIs:', async () => readPlatformKpis(await get('/clickhouse/kpis'))),
    getClickhouseLeaderboard: (days = 7, limit = 50) =>
      logged('Failed to load leaderboard:', async () => readLeaderboard(await get(withQuery('/clickhouse/leaderboard', { days, limit })))),
    getClickhouseHourly: (days = 1) =>
      logged('Failed to load hourly counts:', async () => readHourly(await get(withQuery('/clickhouse/hourly', { days })))),
    getQuorixKpis: () => logged('Failed to load Quorix KPIs:', async () => readQuorixKpis(await get('/quorix/kpis'))),
    getQuorixUsers: () => logged('Failed to load Quorix users:', async () => readQuorixUsers(await get('/quorix/users'))),
    getQuorixAdoption: () => logged('Failed to load adoption:', async () => readAdoption(await get('/quorix/adoption'))),
    getQuorixChangeTypes: () => logged('Failed to load change types:', async () => readChangeTypes(await get('/quorix/change-types'))),
    getQuorixHeatmap: () => logged('Failed to load heatmap:', async () => readHeatmap(await get('/quorix/heatmap'))),
    getQuorixCriticFailures: (days = 30, limit = 20) =>
      logged('Failed to load critic failures:', async () => readCriticFailures(await get(withQuery('/quorix/critic-failures', { days, limit })))),
    getQuorixUserDetail: (email: string) =>
      logged('Failed to load user detail:', async () => readUserDetail(await get(`/quorix/user/${segment(email)}`, USER_DETAIL_TIMEOUT_MS))),
    getReviewDetail: (id: string) =>
      logged('Failed to load review detail:', async () => readReviewDetail(await get(`/review/${segment(id)}`, REVIEW_DETAIL_TIMEOUT_MS), id)),
    getReviewComparison: (id: string) =>
      logged('Failed to load review comparison:', async () =>
        readComparison(await get(`/review/${segment(id)}/comparison`, COMPARISON_TIMEOUT_MS)),
      ),
    getFidelity: () => logged('Failed to load fidelity:', async () => readFidelity(await get('/fidelity', FIDELITY_TIMEOUT_MS))),
    getImpactTeam: () => logged('Failed to load team impact:', async () => readImpactTeam(await get('/impact/team', IMPACT_TIMEOUT_MS))),
    getImpactPerUser: () => logged('Failed to load per-user impact:', async () => readImpactPerUser(await get('/impact/per-user', IMPACT_TIMEOUT_MS))),
    getImpactTrend: (email: string, weeksBack = 13) =>
      logged('Failed to load trend:', async () =>
        readTrend(await get(withQuery(`/impact/trend/${segment(email)}`, { weeks_back: weeksBack }), TREND_TIMEOUT_MS)),
      ),
  };
}

export type InsightsService = ReturnType<typeof createInsightsService>;

export const insightsService: InsightsService = createInsightsService(apiClient);
