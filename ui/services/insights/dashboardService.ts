/** The dashboard's statistics, GET "/api/v2/dashboard/stats". */
import { apiClient } from '../../core/api';
import { normalizeDashboardStats } from '../../core/records/display';
import type { DashboardStats } from '../../core/records/types';
import type { BackendClient } from '../shared/backend';
import { expectObject } from '../shared/responses';

export const DASHBOARD_STATS_PATH = '/api/v2/dashboard/stats';

export function createDashboardService(client: BackendClient) {
  return {
    /** Absent figures take their defaults; an answer that is not an object is refused. */
    async getStats(): Promise<DashboardStats> {
      const answer = await client.get(DASHBOARD_STATS_PATH);
      return normalizeDashboardStats(expectObject(answer, 'dashboard statistics'));
    },
  };
}

export type DashboardService = ReturnType<typeof createDashboardService>;

export const dashboardService: DashboardService = createDashboardService(apiClient);
