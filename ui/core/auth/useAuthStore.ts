/**
 * The session: the signed-in user, persisted under "auth-storage" so a reload keeps the user
 * signed in before the identity provider has answered.
 */
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { guardedStorage } from '../storage';
import type { User } from '../records/types';
import { authService } from './index';
import type { ProfileChanges, SignupData } from './authService';

export const AUTH_STORAGE_KEY = 'auth-storage';

export interface AuthState {
  user: User | null;
  isAuthenticated: boolean;
  isLoading: boolean;
  error: string | null;
  authReady: boolean;
  login(email: string, password: string): Promise<void>;
  signup(data: SignupData): Promise<void>;
  logout(): Promise<void>;
  /**
   * Saves profile changes and puts the answer in the session. `background` leaves `isLoading`
   * alone: the route guard shows a full-screen spinner while the store is busy, which would tear
   * down the screen that is saving its own change (and everything it shows about it).
   */
  updateProfile(changes: ProfileChanges, options?: { background?: boolean }): Promise<void>;
  setLoading(isLoading: boolean): void;
  setError(error: string | null): void;
  setAuthReady(authReady: boolean): void;
}

const messageOf = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

export const useAuthStore = create<AuthState>()(
  persist(
    (set, get) => ({
      user: null,
      isAuthenticated: false,
      isLoading: false,
      error: null,
      authReady: false,

      async login(email, password) {
        set({ isLoading: true, error: null });
        try {
          const user = await authService.login(email, password);
          set({ user, isAuthenticated: true, isLoading: false, error: null });
        } catch (error) {
          set({ isLoading: false, error: messageOf(error, 'Login failed') });
          throw error;
        }
      },

      async signup(data) {
        set({ isLoading: true, error: null });
        try {
          const user = await authService.signup(data);
          set({ user, isAuthenticated: true, isLoading: false, error: null });
        } catch (error) {
          set({ isLoading: false, error: messageOf(error, 'Signup failed') });
          throw error;
        }
      },

      async logout() {
        set({ isLoading: true });
        try {
          await authService.logout();
          set({ user: null, isAuthenticated: false, isLoading: false, error: null });
        } catch (error) {
          set({ isLoading: false, error: messageOf(error, 'Logout failed') });
          throw error;
        }
      },

      async updateProfile(changes, options = {}) {
        if (!get().user) return;
        const busy = options.background ? {} : { isLoading: false };
        if (!options.background) set({ isLoading: true });
        try {
          const user = await authService.updateProfile(changes);
          set({ user, ...busy });
        } catch (error) {
          set({ ...busy, error: messageOf(error, 'Profile update failed') });
          throw error;
        }
      },

      setLoading: (isLoading) => set({ isLoading }),
      setError: (error) => set({ error }),
      setAuthReady: (authReady) => set({ authReady }),
    }),
    {
      name: AUTH_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => guardedStorage),
      partialize: (state) => ({ user: state.user, isAuthenticated: state.isAuthenticated }),
    },
  ),
);
