/**
 * The profile behind a settings page: loaded when the page opens and on "Refresh", with the page's
 * one notice line. Every change goes through the session store's `updateProfile`, which also puts
 * the new profile into the session.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { authService } from '../../core/auth';
import type { ProfileChanges } from '../../core/auth';
import { useAuthStore } from '../../core/auth/useAuthStore';
import type { User } from '../../core/records/types';

/** How long "Profile updated successfully" stays. */
export const PROFILE_SAVED_NOTICE_MS = 3000;

export interface Notice {
  tone: 'success' | 'error';
  text: string;
}

/** The error's own message, else the fallback. */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return fallback;
}

/** The profile, or on failure the session's copy of it with the text to show. */
async function fetchProfile(): Promise<{ profile: User | null; failure: string | null }> {
  try {
    return { profile: await authService.getProfile(), failure: null };
  } catch (error) {
    console.error('Failed to load profile:', error);
    return { profile: useAuthStore.getState().user, failure: failureText(error, 'Failed to load profile data') };
  }
}

export interface SettingsProfile {
  /** The profile as last loaded (or the session's user when loading failed); null before. */
  profile: User | null;
  loading: boolean;
  notice: Notice | null;
  setNotice(notice: Notice | null): void;
  reload(): Promise<void>;
  /**
   * Sends a change (the session takes the answer). The page's profile stays as loaded, so that a
   * preference saved does not reset a form being edited. Rejects with the failure, leaving the
   * notice to the caller.
   */
  update(changes: ProfileChanges): Promise<void>;
}

export function useSettingsProfile(): SettingsProfile {
  const [profile, setProfile] = useState<User | null>(null);
  const [loading, setLoading] = useState(true);
  const [notice, setNotice] = useState<Notice | null>(null);
  const mounted = useRef(true);
  const loads = useRef(0);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  /** Fetches the profile and shows the answer, unless a later load or leaving the page overtook it. */
  const load = useCallback(() => {
    // Only the latest load's answer counts, so a slow first load cannot undo a refresh.
    const ticket = ++loads.current;
    return fetchProfile().then(({ profile: loaded, failure }) => {
      if (!mounted.current || ticket !== loads.current) return;
      setProfile(loaded);
      if (failure) setNotice({ tone: 'error', text: failure });
      setLoading(false);
    });
  }, []);

  // The loading flag starts up, so the first load needs no state change before it answers.
  useEffect(() => {
    void load();
  }, [load]);

  const reload = useCallback(() => {
    setLoading(true);
    setNotice(null);
    return load();
  }, [load]);

  useEffect(() => {
    if (notice?.tone !== 'success') return;
    const timer = setTimeout(() => setNotice(null), PROFILE_SAVED_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  // In the background: the page stays up (and keeps its notice and choices) while it saves.
  const update = useCallback((changes: ProfileChanges) => useAuthStore.getState().updateProfile(changes, { background: true }), []);

  return { profile, loading, notice, setNotice, reload, update };
}
