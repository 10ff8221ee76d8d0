/**
 * Sign-in, sign-up, sign-out and the profile. Every failure is an error whose message is meant for
 * the user.
 */
import type { ApiClient } from '../api/ApiClient';
import type { BackendUser, OnboardingPrefs, Region, User } from '../records/types';
import { convertBackendUserV2 } from './convert';
import type { Identity, IdentityUser } from './identity';

export const AUTH_TIMEOUT_MS = 45_000;

export interface SignupData {
  name: string;
  email: string;
  password: string;
  specialization: string;
  region: Region;
}

export interface ProfileChanges {
  name?: string;
  specialization?: string;
  region?: Region;
  reportDetailLevel?: User['reportDetailLevel'];
  onboarding?: OnboardingPrefs | null;
}

const LOGIN_CODES: Record<string, string> = {
  'auth/user-not-found': 'Invalid email or password',
  'auth/wrong-password': 'Invalid email or password',
  'auth/invalid-email': 'Invalid email address',
  'auth/user-disabled': 'Account has been disabled',
  'auth/network-request-failed': 'Network error - please check your internet connection',
};

const SIGNUP_CODES: Record<string, string> = {
  'auth/email-already-in-use': 'Email already in use',
  'auth/weak-password': 'Password is too weak',
  'auth/invalid-email': 'Invalid email address',
  'auth/network-request-failed': 'Network error - please check your internet connection',
};

function translate(error: unknown, codes: Record<string, string>, fallback: string): Error {
  const code = (error as { code?: unknown } | null)?.code;
  if (typeof code === 'string' && codes[code]) return new Error(codes[code]);
  const message = error instanceof Error ? error.message : '';
  return new Error(message || fallback);
}

/** Races `work` against `ms`; the work that lost goes on but its result is ignored. */
function withTimeout<T>(work: Promise<T>, ms: number, message: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

/** The profile body: only the given fields, under the backend's names. */
export function profileBody(changes: ProfileChanges): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  if (changes.name !== undefined) body.name = changes.name;
  if (changes.specialization !== undefined) body.specialization = changes.specialization;
  if (changes.region !== undefined) body.region = changes.region;
  if (changes.reportDetailLevel !== undefined) body.report_detail_level = changes.reportDetailLevel;
  if (changes.onboarding !== undefined) body.onboarding = changes.onboarding;
  return body;
}

export function createAuthService(identity: Identity, api: ApiClient) {
  async function register(user: IdentityUser): Promise<{ user: User; token: string }> {
    const token = await user.getIdToken();
    const answer = await api.post<{ user: BackendUser }>('/api/v2/auth/login', { id_token: token });
    api.setToken(token);
    return { user: convertBackendUserV2(answer.user), token };
  }

  return {
    async login(email: string, password: string): Promise<User> {
      const work = (async () => (await register(await identity.signIn(email, password))).user)();
      try {
        return await withTimeout(work, AUTH_TIMEOUT_MS, 'Login timed out - please check your network connection and try again');
      } catch (error) {
        throw translate(error, LOGIN_CODES, 'Failed to login');
      }
    },

    async signup(data: SignupData): Promise<User> {
      const work = (async () => {
        const created = await identity.createAccount(data.email, data.password);
        let user: User;
        try {
          user = (await register(created)).user;
        } catch (error) {
          // No provider account may stay behind without its backend registration.
          await identity.deleteAccount(created).catch((cleanup: unknown) => {
            console.error('Failed to cleanup Firebase user:', cleanup);
          });
          throw error;
        }
        // The registration itself carries only the token; the name and the rest of the form
        // reach the profile right after, so they stick.
        try {
          const changes = { name: data.name, specialization: data.specialization, region: data.region };
          user = convertBackendUserV2(await api.put<BackendUser>('/api/v2/auth/profile', profileBody(changes)));
        } catch (error) {
          console.error('Failed to save the sign-up details to the profile:', error);
        }
        return user;
      })();
      try {
        return await withTimeout(work, AUTH_TIMEOUT_MS, 'Signup timed out - please check your network connection and try again');
      } catch (error) {
        throw translate(error, SIGNUP_CODES, 'Failed to create account');
      }
    },

    async logout(): Promise<void> {
      try {
        await identity.signOut();
        api.setToken(null);
      } catch (error) {
        throw translate(error, {}, 'Failed to logout');
      }
    },

    async getProfile(): Promise<User> {
      try {
        return convertBackendUserV2(await api.get<BackendUser>('/api/v2/auth/me'));
      } catch (error) {
        throw translate(error, {}, 'Failed to get profile');
      }
    },

    async updateProfile(changes: ProfileChanges): Promise<User> {
      try {
        return convertBackendUserV2(await api.put<BackendUser>('/api/v2/auth/profile', profileBody(changes)));
      } catch (error) {
        throw translate(error, {}, 'Failed to update profile');
      }
    },
  };
}

export type AuthService = ReturnType<typeof createAuthService>;
