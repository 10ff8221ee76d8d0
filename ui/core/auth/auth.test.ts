import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient } from '../api/ApiClient';
import { useAppStore } from '../app/useAppStore';
import { createAuthService, profileBody } from './authService';
import { convertBackendUserV2 } from './convert';
import type { Identity, IdentityUser } from './identity';
import { useAuthStore } from './useAuthStore';

const NOW = new Date('2024-05-01T12:00:00Z');

describe('convertBackendUserV2', () => {
  it('fills the documented defaults', () => {
    const user = convertBackendUserV2({ firebase_uid: 'u1', name: 'Ana', email: 'a@x.org', created_at: '2024-01-02T03:04:05' }, NOW);
    expect(user).toEqual({
      id: 'u1',
      name: 'Ana',
      email: 'a@x.org',
      specialization: '',
      role: 'radiologist',
      reportDetailLevel: 'simple',
      createdAt: '2024-01-02T03:04:05',
      updatedAt: '2024-01-02T03:04:05',
    });
    expect('region' in user).toBe(false);
  });

  it.each([
    ['  DETAILED ', 'enhanced'],
    ['enhanced', 'enhanced'],
    ['elaborate', 'simple'],
    ['whatever', 'simple'],
    [null, 'simple'],
  ])('reads detail level %j as %s', (level, expected) => {
    const user = convertBackendUserV2(
      { firebase_uid: 'u', name: '', email: '', preferences: { report_detail_level: level } },
      NOW,
    );
    expect(user.reportDetailLevel).toBe(expected);
  });

  it('takes region, role, report preferences and the last login', () => {
    const user = convertBackendUserV2(
      {
        firebase_uid: 'u',
        name: 'B',
        email: 'b@x.org',
        region: 'EU',
        role: 'qc_reviewer',
        preferences: { onboarding: { report_prefs: { impression: 'concise' } } },
        created_at: '2024-01-01T00:00:00Z',
        last_login: '2024-04-30T00:00:00Z',
      },
      NOW,
    );
    expect(user).toMatchObject({ region: 'EU', role: 'qc_reviewer', reportPrefs: { impression: 'concise' }, updatedAt: '2024-04-30T00:00:00Z' });
  });

  it('stamps the current time when the record has no times', () => {
    const user = convertBackendUserV2({ firebase_uid: 'u', name: '', email: '' }, NOW);
    expect(user.createdAt).toBe(NOW.toISOString());
    expect(user.updatedAt).toBe(NOW.toISOString());
  });
});

describe('profile body', () => {
  it('carries only the given fields under the backend names', () => {
    expect(profileBody({ reportDetailLevel: 'enhanced' })).toEqual({ report_detail_level: 'enhanced' });
    expect(profileBody({ name: 'A', region: 'IN' })).toEqual({ name: 'A', region: 'IN' });
  });
});

function fakeIdentity(overrides: Partial<Identity> = {}) {
  const account: IdentityUser = { uid: 'new-uid', getIdToken: async () => 'tok' };
  const identity: Identity = {
    signIn: vi.fn(async () => account),
    createAccount: vi.fn(async () => account),
    signOut: vi.fn(async () => {}),
    deleteAccount: vi.fn(async () => {}),
    currentUser: () => account,
    onUserChanged: () => () => {},
    ...overrides,
  };
  return { identity, account };
}

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });

describe('authService', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });

  it('deletes the new provider account when the backend refuses the registration', async () => {
    const { identity, account } = fakeIdentity();
    const api = new ApiClient('https://api.example.org', vi.fn(async () => json(500, { detail: 'database is down' })) as unknown as typeof fetch);
    const service = createAuthService(identity, api);

    await expect(
      service.signup({ name: 'A B', email: 'a@x.org', password: 'secret1', specialization: 'radiology', region: 'US' }),
    ).rejects.toThrow('database is down');
    expect(identity.deleteAccount).toHaveBeenCalledWith(account);
  });

  it('sends the sign-up details to the profile after registering', async () => {
    const { identity } = fakeIdentity();
    const bodies: unknown[] = [];
    const fetchFn = vi.fn(async (_url: RequestInfo | URL, init?: RequestInit) => {
      bodies.push(JSON.parse(String(init?.body)));
      return bodies.length === 1
        ? json(200, { user: { firebase_uid: 'new-uid', name: 'a', email: 'a@x.org' } })
        : json(200, { firebase_uid: 'new-uid', name: 'A B', email: 'a@x.org', region: 'EU', specialization: 'radiology' });
    });
    const api = new ApiClient('https://api.example.org', fetchFn as unknown as typeof fetch);
    const user = await createAuthService(identity, api).signup({
      name: 'A B',
      email: 'a@x.org',
      password: 'secret1',
      specialization: 'radiology',
      region: 'EU',
    });
    expect(bodies).toEqual([{ id_token: 'tok' }, { name: 'A B', specialization: 'radiology', region: 'EU' }]);
    expect(user).toMatchObject({ name: 'A B', region: 'EU' });
    expect(api.getToken()).toBe('tok');
    expect(identity.deleteAccount).not.toHaveBeenCalled();
  });

  it.each([
    ['auth/wrong-password', 'Invalid email or password'],
    ['auth/user-not-found', 'Invalid email or password'],
    ['auth/invalid-email', 'Invalid email address'],
    ['auth/user-disabled', 'Account has been disabled'],
    ['auth/network-request-failed', 'Network error - please check your internet connection'],
  ])('translates the sign-in failure %s', async (code, message) => {
    const { identity } = fakeIdentity({ signIn: async () => Promise.reject(Object.assign(new Error('x'), { code })) });
    const service = createAuthService(identity, new ApiClient('https://api.example.org', vi.fn() as unknown as typeof fetch));
    await expect(service.login('a@x.org', 'secret1')).rejects.toThrow(message);
  });

  it('gives up on a sign-in that takes longer than 45 seconds', async () => {
    vi.useFakeTimers();
    const { identity } = fakeIdentity({ signIn: () => new Promise(() => {}) });
    const service = createAuthService(identity, new ApiClient('https://api.example.org', vi.fn() as unknown as typeof fetch));
    const outcome = service.login('a@x.org', 'secret1').catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(await outcome).toBe('Login timed out - please check your network connection and try again');
    vi.useRealTimers();
  });
});

describe('persisted stores', () => {
  afterEach(() => vi.restoreAllMocks());

  it('write the envelope with only the persisted fields and version 0', () => {
    useAppStore.getState().setTheme('light');
    useAppStore.getState().setCurrentSection('reports');
    expect(JSON.parse(localStorage.getItem('app-storage') ?? '')).toEqual({
      state: { theme: 'light', sidebarCollapsed: false, onboardingCompleted: false },
      version: 0,
    });
    useAuthStore.getState().setAuthReady(true);
    expect(JSON.parse(localStorage.getItem('auth-storage') ?? '')).toEqual({
      state: { user: null, isAuthenticated: false },
      version: 0,
    });
  });

  it('lay stored fields over the initial values on load', async () => {
    localStorage.setItem('app-storage', JSON.stringify({ state: { onboardingCompleted: true }, version: 0 }));
    await useAppStore.persist.rehydrate();
    expect(useAppStore.getState()).toMatchObject({ onboardingCompleted: true, theme: 'light' });
  });

  it('ignore an envelope of another version and say so on the console', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    useAuthStore.setState({ user: null, isAuthenticated: false });
    localStorage.setItem(
      'auth-storage',
      JSON.stringify({ state: { isAuthenticated: true, user: { id: 'x' } }, version: 3 }),
    );
    await useAuthStore.persist.rehydrate();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(errors).toHaveBeenCalled();
  });
});
