import { act, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../auth/useAuthStore';
import type { User } from '../records/types';
import { AuthGate, RoleGate } from './guards';
import { effectiveRole, homeRoute, redirectFor, skipsOnboarding } from './navigation';

describe('redirects', () => {
  // path, signed in, onboarding done, device has had an account, expected target
  it.each([
    ['/', false, false, false, '/onboarding'],
    ['/', false, false, true, '/auth'],
    ['/qc-review', false, true, true, '/auth'],
    ['/', true, false, true, '/onboarding'],
    ['/', true, true, true, null],
    ['/auth', false, false, true, null],
    ['/auth', true, false, true, '/onboarding'],
    ['/auth', true, true, true, '/'],
    ['/onboarding', false, false, false, null],
    ['/onboarding', false, false, true, '/auth'],
    ['/onboarding', true, false, true, null],
    ['/onboarding', true, true, true, '/'],
    ['/floater', false, false, false, null],
    ['/floater', true, false, true, null],
  ] as const)('%s (signed in %s, onboarded %s, had account %s) goes to %s', (path, isAuthenticated, onboardingCompleted, hasAccount, expected) => {
    expect(redirectFor({ path, isAuthenticated, onboardingCompleted, hasAccount })).toBe(expected);
  });

  it('roles: missing means radiologist, QC reviewers are at home on their dashboard', () => {
    expect(effectiveRole({ role: undefined })).toBe('radiologist');
    expect(effectiveRole(null)).toBe('radiologist');
    expect(homeRoute('qc_reviewer')).toBe('/qc-dashboard');
    expect(homeRoute('admin')).toBe('/');
    expect(homeRoute('someone-new')).toBe('/');
  });

  it('skips onboarding only for users who set up before it existed', () => {
    const base = { isAuthenticated: true, onboardingCompleted: false, journeyStored: false, microphoneRequested: true };
    expect(skipsOnboarding(base)).toBe(true);
    expect(skipsOnboarding({ ...base, journeyStored: true })).toBe(false);
    expect(skipsOnboarding({ ...base, microphoneRequested: false })).toBe(false);
    expect(skipsOnboarding({ ...base, isAuthenticated: false })).toBe(false);
  });
});

const user = (role?: string): User => ({
  id: 'u',
  name: 'N',
  email: 'n@x.org',
  specialization: '',
  role: role as User['role'],
  reportDetailLevel: 'simple',
  createdAt: '',
  updatedAt: '',
});

function renderAt(path: string, element: React.ReactNode) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/" element={<p>home</p>} />
        <Route path="/qc-dashboard" element={<p>qc home</p>} />
        <Route path="/guarded" element={element} />
      </Routes>
    </MemoryRouter>,
  );
}

describe('guards', () => {
  beforeEach(() => {
    useAuthStore.setState({ user: null, isAuthenticated: false, isLoading: false, authReady: false });
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['a QC reviewer outside the QC area', 'qc_reviewer', ['radiologist', 'admin', 'french'], 'qc home'],
    ['a radiologist in an admin screen', 'radiologist', ['admin'], 'home'],
    ['a user without role in an admin screen', undefined, ['admin'], 'home'],
    ['an admin anywhere', 'admin', ['admin'], 'screen'],
    ['a user without role in a radiologist screen', undefined, ['radiologist'], 'screen'],
  ])('%s', async (_name, role, roles, expected) => {
    useAuthStore.setState({ user: user(role), isAuthenticated: true, authReady: true });
    renderAt('/guarded', <RoleGate roles={roles}><p>screen</p></RoleGate>);
    expect(await screen.findByText(expected)).toBeInTheDocument();
  });

  it('waits for the identity provider at most 10 s, then decides from the stored session', async () => {
    vi.useFakeTimers();
    useAuthStore.setState({ user: user('radiologist'), isAuthenticated: true, authReady: false });
    renderAt('/guarded', <AuthGate fallback={<p>sign in</p>}><p>screen</p></AuthGate>);
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(9_999));
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByText('screen')).toBeInTheDocument();
  });

  it('shows the fallback to a signed-out user and the spinner while a signed-in user is busy', () => {
    useAuthStore.setState({ authReady: true });
    const { rerender } = renderAt('/guarded', <AuthGate fallback={<p>sign in</p>}><p>screen</p></AuthGate>);
    expect(screen.getByText('sign in')).toBeInTheDocument();
    act(() => useAuthStore.setState({ user: user(), isAuthenticated: true, isLoading: true }));
    rerender(
      <MemoryRouter initialEntries={['/guarded']}>
        <Routes>
          <Route path="/guarded" element={<AuthGate fallback={<p>sign in</p>}><p>screen</p></AuthGate>} />
        </Routes>
      </MemoryRouter>,
    );
    expect(screen.getByText('Loading...')).toBeInTheDocument();
  });
});
