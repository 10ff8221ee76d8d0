/** Roles, their home routes and the start-up redirects, as plain rules. */
import type { Role } from '../records/types';

export const HAS_ACCOUNT_KEY = 'qf_has_account';
export const JOURNEY_KEY = 'qf_journey_v1';
export const MIC_REQUESTED_KEY = 'microphone_permission_requested';

export const MAIN_ROLES: Role[] = ['radiologist', 'admin', 'french'];
export const QC_ROLES: Role[] = ['qc_reviewer', 'admin'];
export const ADMIN_ROLES: Role[] = ['admin'];

/** A user without a role is a radiologist. */
export function effectiveRole(user: { role?: Role | null } | null | undefined): Role {
  return user?.role || 'radiologist';
}

export function homeRoute(role: Role): string {
  return role === 'qc_reviewer' ? '/qc-dashboard' : '/';
}

/** Where a signed-out user starts: sign-in on a device that has had an account, else onboarding. */
export function landingRoute(hasAccount: boolean): string {
  return hasAccount ? '/auth' : '/onboarding';
}

export interface RedirectInput {
  path: string;
  isAuthenticated: boolean;
  onboardingCompleted: boolean;
  hasAccount: boolean;
}

/** The route to replace the current one with, or null to stay. The panel never moves. */
export function redirectFor({ path, isAuthenticated, onboardingCompleted, hasAccount }: RedirectInput): string | null {
  if (path === '/floater') return null;
  if (path === '/auth') {
    if (!isAuthenticated) return null;
    return onboardingCompleted ? '/' : '/onboarding';
  }
  if (path === '/onboarding') {
    if (!isAuthenticated) return hasAccount ? '/auth' : null;
    return onboardingCompleted ? '/' : null;
  }
  if (!isAuthenticated) return landingRoute(hasAccount);
  return onboardingCompleted ? null : '/onboarding';
}

/**
 * Users who set the program up before the onboarding journey existed (they were asked for the
 * microphone already and have no journey under way) skip it.
 */
export function skipsOnboarding(input: {
  isAuthenticated: boolean;
  onboardingCompleted: boolean;
  journeyStored: boolean;
  microphoneRequested: boolean;
}): boolean {
  return input.isAuthenticated && !input.onboardingCompleted && !input.journeyStored && input.microphoneRequested;
}
