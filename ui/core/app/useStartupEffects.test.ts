import { afterEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../api';
import type { Identity, IdentityUser } from '../auth';
import { useAuthStore } from '../auth/useAuthStore';
import { eventTracker } from '../events/eventTracker';
import { followIdentity } from './useStartupEffects';

function identityReporting(user: IdentityUser | null): Identity {
  return {
    signIn: vi.fn(),
    createAccount: vi.fn(),
    signOut: vi.fn(),
    deleteAccount: vi.fn(),
    currentUser: () => user,
    onUserChanged(listener) {
      listener(user);
      return () => {};
    },
  };
}

afterEach(() => vi.useRealTimers());

describe('following the identity provider', () => {
  it('hands a fresh token to the client, starts a usage session and marks the session ready', async () => {
    useAuthStore.setState({ authReady: false });
    const getIdToken = vi.fn(async () => 'fresh-token');
    const started = vi.spyOn(eventTracker, 'sessionStarted');
    followIdentity(identityReporting({ uid: 'uid-1', getIdToken }));
    await vi.waitFor(() => expect(useAuthStore.getState().authReady).toBe(true));
    expect(getIdToken).toHaveBeenCalledWith(true);
    expect(apiClient.getToken()).toBe('fresh-token');
    expect(eventTracker.getUserId()).toBe('uid-1');
    expect(started).toHaveBeenCalledOnce();
  });

  it('marks the session ready after 15 s when the token never comes', async () => {
    vi.useFakeTimers();
    useAuthStore.setState({ authReady: false });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    followIdentity(identityReporting({ uid: 'u', getIdToken: () => new Promise(() => {}) }));
    await vi.advanceTimersByTimeAsync(14_999);
    expect(useAuthStore.getState().authReady).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(useAuthStore.getState().authReady).toBe(true);
    expect(errors).toHaveBeenCalledWith('Failed to refresh Firebase token on init:', new Error('Token refresh timed out'));
  });

  it('a signed-out report marks the session ready at once', () => {
    useAuthStore.setState({ authReady: false });
    followIdentity(identityReporting(null));
    expect(useAuthStore.getState().authReady).toBe(true);
  });
});
