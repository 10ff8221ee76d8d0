/** The work every page does at start, in this order: see each effect. */
import { useEffect } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { apiClient } from '../api';
import { firebaseIdentity, type Identity } from '../auth';
import { useAuthStore } from '../auth/useAuthStore';
import { eventTracker } from '../events/eventTracker';
import { readStorage, writeStorage } from '../storage';
import { HAS_ACCOUNT_KEY, JOURNEY_KEY, MIC_REQUESTED_KEY, redirectFor, skipsOnboarding } from './navigation';
import { installOptionKeyHandler } from './optionKeys';
import { restoreShortcuts } from '../../dictation/shortcuts/shortcutShell';
import { useAppStore } from './useAppStore';

export const TOKEN_REFRESH_LIMIT_MS = 15_000;

/** Races a fresh token against the limit; the loser fails with "Token refresh timed out". */
export async function refreshTokenWithin(user: { getIdToken(force?: boolean): Promise<string> }, ms: number): Promise<string> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    return await Promise.race([
      user.getIdToken(true),
      new Promise<never>((_, reject) => {
        timer = setTimeout(() => reject(new Error('Token refresh timed out')), ms);
      }),
    ]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Follows the identity provider: each signed-in report refreshes the token for the backend client
 * and starts a usage session; every report, signed in or not, marks the session ready.
 */
export function followIdentity(identity: Identity): () => void {
  return identity.onUserChanged((user) => {
    const done = () => useAuthStore.getState().setAuthReady(true);
    if (!user) {
      done();
      return;
    }
    refreshTokenWithin(user, TOKEN_REFRESH_LIMIT_MS)
      .then((token) => {
        apiClient.setToken(token);
        eventTracker.setUserId(user.uid);
        eventTracker.sessionStarted();
      })
      .catch((error: unknown) => console.error('Failed to refresh Firebase token on init:', error))
      .finally(done);
  });
}

let shortcutsRestored = false;

export function useStartupEffects(): void {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const theme = useAppStore((s) => s.theme);
  const onboardingCompleted = useAppStore((s) => s.onboardingCompleted);
  const isAuthenticated = useAuthStore((s) => s.isAuthenticated);

  useEffect(() => installOptionKeyHandler(), []);

  useEffect(() => {
    document.documentElement.classList.toggle('dark', theme === 'dark');
  }, [theme]);

  useEffect(() => followIdentity(firebaseIdentity), []);

  useEffect(() => {
    if (isAuthenticated) writeStorage(HAS_ACCOUNT_KEY, '1');
  }, [isAuthenticated]);

  useEffect(() => {
    const skip = skipsOnboarding({
      isAuthenticated,
      onboardingCompleted,
      journeyStored: readStorage(JOURNEY_KEY) !== null,
      microphoneRequested: readStorage(MIC_REQUESTED_KEY) === 'true',
    });
    if (skip) useAppStore.getState().setOnboardingCompleted(true);
  }, [isAuthenticated, onboardingCompleted]);

  useEffect(() => {
    const target = redirectFor({
      path: pathname,
      isAuthenticated,
      onboardingCompleted,
      hasAccount: readStorage(HAS_ACCOUNT_KEY) === '1',
    });
    if (target && target !== pathname) void navigate(target, { replace: true });
  }, [pathname, isAuthenticated, onboardingCompleted, navigate]);

  useEffect(() => {
    if (shortcutsRestored) return;
    shortcutsRestored = true;
    void restoreShortcuts();
  }, []);
}
