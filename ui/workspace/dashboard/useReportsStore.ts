/** The first page of the user's reports, newest first, for the dashboard. */
import { create } from 'zustand';
import { reportService } from '../../services/report';
import { RECENT_PAGE_SIZE, recentReport, type RecentReport } from './recentReports';

export const REPORTS_FETCH_FAILED = 'Failed to fetch reports';

export interface ReportsState {
  reports: RecentReport[];
  isLoading: boolean;
  error: string | null;
  fetchReports(): Promise<void>;
}

// Only the newest load may fill the list; an older answer arriving late is dropped.
let latestLoad = 0;

export const useReportsStore = create<ReportsState>()((set) => ({
  reports: [],
  isLoading: false,
  error: null,
  async fetchReports() {
    const mine = ++latestLoad;
    set({ isLoading: true, error: null });
    try {
      const page = await reportService.listReports({ page: 1, page_size: RECENT_PAGE_SIZE });
      if (mine !== latestLoad) return;
      set({ reports: page.reports.map(recentReport), isLoading: false });
    } catch (error) {
      if (mine !== latestLoad) return;
      console.error('Failed to fetch reports:', error);
      // The list already shown stays.
      set({ isLoading: false, error: REPORTS_FETCH_FAILED });
    }
  },
}));
