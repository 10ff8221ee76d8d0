/**
 * What the settings pages' tests share: a backend profile held in memory behind the real api
 * client's `get` and `put`, with a way to hold or fail the next profile update.
 */
import { vi } from 'vitest';
import { apiClient } from '../../core/api';
import { useAuthStore } from '../../core/auth/useAuthStore';
import type { BackendUser, User } from '../../core/records/types';

export interface FakeProfileBackend {
  /** The stored profile; a successful update merges into it as the backend does. */
  stored: BackendUser;
  /** Bodies sent to the profile update, in order. */
  updates: Record<string, unknown>[];
  /** Loads of the profile so far. */
  loads: number;
  /** The next load fails with this error. */
  failNextLoad(error: Error): void;
  /** Every update waits until the returned function is called with an error (fails) or nothing. */
  holdUpdates(): (error?: Error) => void;
  /** Every update fails with this error at once. */
  failUpdates(error: Error): void;
}

export function backendUser(overrides: Partial<BackendUser> = {}): BackendUser {
  return {
    firebase_uid: 'uid-1',
    name: 'Dr. Asha Rao',
    email: 'asha@example.test',
    specialization: 'diagnostic-radiology',
    region: 'US',
    role: 'radiologist',
    preferences: {},
    created_at: '2026-01-01T00:00:00Z',
    ...overrides,
  };
}

export function fakeProfileBackend(initial: BackendUser): FakeProfileBackend {
  let loadFailure: Error | null = null;
  let updateFailure: Error | null = null;
  let gate: Promise<Error | undefined> | null = null;
  const backend: FakeProfileBackend = {
    stored: initial,
    updates: [],
    loads: 0,
    failNextLoad(error) {
      loadFailure = error;
    },
    holdUpdates() {
      let release!: (error?: Error) => void;
      gate = new Promise((resolve) => {
        release = resolve;
      });
      return (error) => release(error);
    },
    failUpdates(error) {
      updateFailure = error;
    },
  };
  vi.spyOn(apiClient, 'get').mockImplementation(async (path: string) => {
    if (path !== '/api/v2/auth/me') throw new Error(`unexpected GET ${path}`);
    backend.loads += 1;
    if (loadFailure) {
      const error = loadFailure;
      loadFailure = null;
      throw error;
    }
    return structuredClone(backend.stored) as never;
  });
  vi.spyOn(apiClient, 'put').mockImplementation(async (path: string, body?: unknown) => {
    if (path !== '/api/v2/auth/profile') throw new Error(`unexpected PUT ${path}`);
    const changes = body as Record<string, unknown>;
    backend.updates.push(structuredClone(changes));
    const held = gate ? await gate : undefined;
    if (held) throw held;
    if (updateFailure) throw updateFailure;
    const { report_detail_level, onboarding, ...fields } = changes;
    const preferences = { ...(backend.stored.preferences ?? {}) };
    if (report_detail_level !== undefined) preferences.report_detail_level = report_detail_level as string;
    if (onboarding !== undefined) preferences.onboarding = { ...(preferences.onboarding ?? {}), ...(onboarding as object) };
    backend.stored = { ...backend.stored, ...fields, preferences };
    return structuredClone(backend.stored) as never;
  });
  return backend;
}

/** Signs the session in with `user` (the page's stand-in until its own load answers). */
export function signInAs(user: Partial<User> = {}): void {
  useAuthStore.setState({
    user: {
      id: 'uid-1',
      name: 'Dr. Asha Rao',
      email: 'asha@example.test',
      specialization: 'diagnostic-radiology',
      role: 'radiologist',
      reportDetailLevel: 'simple',
      createdAt: '2026-01-01T00:00:00Z',
      updatedAt: '2026-01-01T00:00:00Z',
      ...user,
    },
    isAuthenticated: true,
    isLoading: false,
    error: null,
  });
}

