/** App-wide UI state; the theme, the sidebar and the onboarding flag survive restarts. */
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { guardedStorage } from '../storage';

export const APP_STORAGE_KEY = 'app-storage';

export type SectionId =
  | 'dashboard'
  | 'library_templates'
  | 'library_macros'
  | 'library_physicians'
  | 'reports'
  | 'settings'
  | (string & {});

export type Theme = 'dark' | 'light';

export interface PendingReportValidation {
  reportId: number;
  openValidation: boolean;
}

export interface AppState {
  currentSection: SectionId;
  theme: Theme;
  sidebarCollapsed: boolean;
  pendingReportValidation: PendingReportValidation | null;
  pendingReportOpen: number | null;
  onboardingCompleted: boolean;
  setCurrentSection(section: SectionId): void;
  setTheme(theme: Theme): void;
  setSidebarCollapsed(collapsed: boolean): void;
  setPendingReportValidation(pending: PendingReportValidation | null): void;
  setPendingReportOpen(reportId: number | null): void;
  setOnboardingCompleted(completed: boolean): void;
}

export const useAppStore = create<AppState>()(
  persist(
    (set) => ({
      currentSection: 'dashboard',
      theme: 'dark',
      sidebarCollapsed: false,
      pendingReportValidation: null,
      pendingReportOpen: null,
      onboardingCompleted: false,
      setCurrentSection: (currentSection) => set({ currentSection }),
      setTheme: (theme) => set({ theme }),
      setSidebarCollapsed: (sidebarCollapsed) => set({ sidebarCollapsed }),
      setPendingReportValidation: (pendingReportValidation) => set({ pendingReportValidation }),
      setPendingReportOpen: (pendingReportOpen) => set({ pendingReportOpen }),
      setOnboardingCompleted: (onboardingCompleted) => set({ onboardingCompleted }),
    }),
    {
      name: APP_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => guardedStorage),
      partialize: (state) => ({
        theme: state.theme,
        sidebarCollapsed: state.sidebarCollapsed,
        onboardingCompleted: state.onboardingCompleted,
      }),
    },
  ),
);
