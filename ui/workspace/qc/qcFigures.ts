/** The figures and labels of the QC dashboard and history, as plain functions. */
import type { QcHistoryPatient, QcStats } from '../../services/qc';
import { formatDateTime, parseTimestamp } from '../../core/records/time';

export const HISTORY_PAGE_SIZE = 20;
export const RECENT_REVIEWS = 10;

/** Passed reviews as a whole per cent of all; 0 without reviews. */
export function passRate(stats: Pick<QcStats, 'passed' | 'total'>): number {
  return stats.total > 0 ? Math.round((stats.passed / stats.total) * 100) : 0;
}

export type RateBadge = { label: 'Healthy' | 'OK' | 'Low'; tone: 'success' | 'warning' | 'danger' };

/** The badge of a pass rate; none while there are no reviews to rate. */
export function rateBadge(rate: number, total: number): RateBadge | null {
  if (total <= 0) return null;
  if (rate >= 90) return { label: 'Healthy', tone: 'success' };
  if (rate >= 75) return { label: 'OK', tone: 'warning' };
  return { label: 'Low', tone: 'danger' };
}

/** "structure_change" → "Structure change"; nothing → "—". */
export function changeTypeLabel(type: string | null | undefined): string {
  if (!type) return '—';
  const spaced = type.replace(/_/g, ' ');
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export interface MixEntry {
  type: string;
  label: string;
  count: number;
  /** Whole per cent of all reviews counted, not only of the entries shown. */
  share: number;
}

/** The four largest change types with their shares of the sum of all; empty when the sum is 0. */
export function changeTypeMix(byType: Record<string, number>): MixEntry[] {
  const entries = Object.entries(byType);
  const sum = entries.reduce((total, [, count]) => total + count, 0);
  if (sum <= 0) return [];
  return entries
    .sort((a, b) => b[1] - a[1])
    .slice(0, 4)
    .map(([type, count]) => ({ type, label: changeTypeLabel(type), count, share: Math.round((count / sum) * 100) }));
}

/** "58y, M", "58y", "F", or "—". */
export function patientText(patient: QcHistoryPatient): string {
  const parts: string[] = [];
  if (patient.age !== null && patient.age !== undefined) parts.push(`${patient.age}y`);
  if (patient.gender) parts.push(patient.gender);
  return parts.length > 0 ? parts.join(', ') : '—';
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** "Just now", "5m ago", "3h ago", "2d ago"; "Unknown" for a time that cannot be read. */
export function reviewAge(timestamp: string | null | undefined, now: number = Date.now()): string {
  const date = timestamp ? parseTimestamp(timestamp) : null;
  if (!date) return 'Unknown';
  const elapsed = now - date.getTime();
  if (elapsed < MINUTE) return 'Just now';
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}m ago`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h ago`;
  return `${Math.floor(elapsed / DAY)}d ago`;
}

/** The local date and time of a review, or its raw text when it cannot be read. */
export function reviewDateTime(timestamp: string): string {
  return parseTimestamp(timestamp) ? formatDateTime(timestamp) : timestamp;
}

/** Pages of 20; at least one. */
export function pageCount(total: number): number {
  return Math.max(1, Math.ceil(total / HISTORY_PAGE_SIZE));
}

/** The first and last row numbers of a page ("Showing 21–40 of 45"). */
export function shownRange(page: number, itemCount: number): { first: number; last: number } {
  const first = (page - 1) * HISTORY_PAGE_SIZE + 1;
  return { first: itemCount > 0 ? first : 0, last: itemCount > 0 ? first + itemCount - 1 : 0 };
}
