import { afterEach, describe, expect, it, vi } from 'vitest';
import { authService } from './index';
import { useAuthStore } from './useAuthStore';
import type { User } from '../records/types';

const user = (name: string): User => ({
  id: 'uid-1',
  name,
  email: 'a@example.test',
  specialization: '',
  role: 'radiologist',
  reportDetailLevel: 'simple',
  createdAt: '2026-01-01T00:00:00Z',
  updatedAt: '2026-01-01T00:00:00Z',
});

afterEach(() => {
  useAuthStore.setState({ user: null, isAuthenticated: false, isLoading: false, error: null });
});

describe("the session store's profile update", () => {
  it.each([
    ['raises isLoading while it runs by default', undefined, true],
    ['leaves isLoading alone in the background', { background: true }, false],
  ])('%s, and puts the answer in the session', async (_name, options, busyWhileSaving) => {
    useAuthStore.setState({ user: user('Before'), isAuthenticated: true, isLoading: false });
    let answer!: (value: User) => void;
    vi.spyOn(authService, 'updateProfile').mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const saving = useAuthStore.getState().updateProfile({ name: 'After' }, options);
    expect(useAuthStore.getState().isLoading).toBe(busyWhileSaving);
    answer(user('After'));
    await saving;
    expect(useAuthStore.getState()).toMatchObject({ isLoading: false, user: { name: 'After' } });
  });

  it.each([
    ['by default', undefined],
    ['in the background', { background: true }],
  ])('records the failure and rethrows it %s', async (_name, options) => {
    useAuthStore.setState({ user: user('Before'), isAuthenticated: true });
    vi.spyOn(authService, 'updateProfile').mockRejectedValue(new Error('Backend server is not responding'));
    await expect(useAuthStore.getState().updateProfile({ name: 'After' }, options)).rejects.toThrow('Backend server is not responding');
    expect(useAuthStore.getState()).toMatchObject({ isLoading: false, error: 'Backend server is not responding', user: { name: 'Before' } });
  });
});
