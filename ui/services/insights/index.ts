export { insightsService, createInsightsService, INSIGHTS_BASE } from './insightsService';
export type { InsightsService } from './insightsService';
export type * from './types';
export { dashboardService, createDashboardService, DASHBOARD_STATS_PATH } from './dashboardService';
export type { DashboardService } from './dashboardService';
