import type { BackendUser, Region, User } from '../records/types';

/** "enhanced"/"detailed" read as enhanced; everything else, "elaborate" included, as simple. */
export function normalizeDetailLevel(value: unknown): User['reportDetailLevel'] {
  const level = typeof value === 'string' ? value.trim().toLowerCase() : '';
  return level === 'enhanced' || level === 'detailed' ? 'enhanced' : 'simple';
}

/** The UI's user record from the backend's. */
export function convertBackendUserV2(record: BackendUser, now: Date = new Date()): User {
  const stamp = now.toISOString();
  const preferences = record.preferences ?? {};
  const user: User = {
    id: record.firebase_uid ?? '',
    name: record.name ?? '',
    email: record.email ?? '',
    specialization: record.specialization ?? '',
    role: record.role || 'radiologist',
    reportDetailLevel: normalizeDetailLevel(preferences.report_detail_level),
    createdAt: record.created_at || stamp,
    updatedAt: record.last_login || record.created_at || stamp,
  };
  if (record.region) user.region = record.region as Region;
  const prefs = preferences.onboarding?.report_prefs;
  if (prefs) user.reportPrefs = prefs;
  return user;
}
