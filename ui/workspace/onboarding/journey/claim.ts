/** What the claim screen sends: the sign-up, the profile changes and the onboarding record. */
import type { OnboardingPrefs, Region, User } from '../../../core/records/types';
import type { SignupData, ProfileChanges } from '../../../core/auth/authService';
import { DEFAULT_SPECIALTY } from './content';
import type { JourneyCtx } from './journeyRecord';

export const REGIONS: Region[] = ['EU', 'US', 'IN'];
export const MIN_PASSWORD = 6;
export const SIGNUP_FAILED = "Couldn't create your account. Please try again.";
export const SAVE_FAILED = "Couldn't save. Please try again.";

/** Non-blank text, an at sign, non-blank text, a dot, non-blank text. */
export function looksLikeEmail(email: string): boolean {
  return /^\S+@\S+\.\S+$/.test(email.trim());
}

export function canClaim(input: { signedIn: boolean; busy: boolean; email: string; password: string }): boolean {
  if (input.busy) return false;
  if (input.signedIn) return true;
  return looksLikeEmail(input.email) && input.password.length >= MIN_PASSWORD;
}

/** The answers the profile keeps: cases per day, minutes per report and the writing style. */
export function onboardingRecord(ctx: JourneyCtx): OnboardingPrefs {
  return {
    ...(ctx.maxRange !== undefined ? { max_cases_per_day: ctx.maxRange } : {}),
    avg_minutes_per_report: ctx.minutes,
    report_prefs: {
      impression: ctx.prefs.impression,
      normals: ctx.prefs.normals,
      // The record's placeholder "standard" is no advice value; the panel's own default is "include".
      advice: ctx.prefs.advice === 'omit' ? 'omit' : 'include',
    },
  };
}

export function signupData(ctx: JourneyCtx, email: string, password: string): SignupData {
  return {
    name: ctx.name.trim() || 'Doctor',
    email: email.trim(),
    password,
    specialization: ctx.spec || DEFAULT_SPECIALTY,
    region: ctx.region || 'EU',
  };
}

export function profileChanges(ctx: JourneyCtx, user: User | null): ProfileChanges {
  return {
    name: ctx.name.trim() || user?.name || '',
    specialization: ctx.spec || user?.specialization || '',
    region: ctx.region,
    onboarding: onboardingRecord(ctx),
  };
}

export function failureMessage(error: unknown, signedIn: boolean): string {
  if (error instanceof Error && error.message) return error.message;
  return signedIn ? SAVE_FAILED : SIGNUP_FAILED;
}
