/** The dashboard's statistics. A failed fetch keeps the figures already shown. */
import { create } from 'zustand';
import { normalizeDashboardStats } from '../../core/records/display';
import type { DashboardStats } from '../../core/records/types';
import { dashboardService } from '../../services/insights';

export interface DashboardState extends DashboardStats {
  isLoading: boolean;
  /** The first fetch has finished, with or without success. */
  loaded: boolean;
  error: string | null;
  fetchStats(): Promise<void>;
}

export const INITIAL_STATS: DashboardStats = normalizeDashboardStats({});

let latestFetch = 0;

export const useDashboardStore = create<DashboardState>()((set) => ({
  ...INITIAL_STATS,
  isLoading: false,
  loaded: false,
  error: null,
  async fetchStats() {
    const mine = ++latestFetch;
    set({ isLoading: true, error: null });
    try {
      const stats = await dashboardService.getStats();
      if (mine !== latestFetch) return;
      set({ ...stats, isLoading: false, loaded: true });
    } catch (error) {
      if (mine !== latestFetch) return;
      console.error('Failed to fetch dashboard stats:', error);
      set({ isLoading: false, loaded: true, error: error instanceof Error && error.message ? error.message : 'Failed to fetch dashboard stats' });
    }
  },
}));
