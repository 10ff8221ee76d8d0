/**
 * The time display used by cards and lists. The backend writes some times without a zone; those
 * are UTC, not local time.
 */
import { format, formatDistanceToNow, isToday, isYesterday, isValid } from 'date-fns';

const HAS_ZONE = /(Z|[+-]\d{2}:\d{2})$/i;

/** Parses an ISO 8601 time; one without "Z" or an offset is read as UTC. Invalid gives null. */
export function parseTimestamp(value: string): Date | null {
  const text = value.trim();
  const date = new Date(HAS_ZONE.test(text) ? text : `${text}Z`);
  return isValid(date) ? date : null;
}

/** "Today 3:04 PM", "Yesterday 9:00 AM", else "3 days ago"; "Unknown date" / "Invalid date". */
export function formatRelativeTime(value: string | null | undefined): string {
  if (!value) return 'Unknown date';
  const date = parseTimestamp(value);
  if (!date) return 'Invalid date';
  if (isToday(date)) return `Today ${format(date, 'h:mm a')}`;
  if (isYesterday(date)) return `Yesterday ${format(date, 'h:mm a')}`;
  return formatDistanceToNow(date, { addSuffix: true });
}

/** "MMM dd, yyyy", or "Invalid date". */
export function formatDate(value: string): string {
  const date = parseTimestamp(value);
  return date ? format(date, 'MMM dd, yyyy') : 'Invalid date';
}

/** "MMM dd, yyyy h:mm a", or "Invalid date". */
export function formatDateTime(value: string): string {
  const date = parseTimestamp(value);
  return date ? format(date, 'MMM dd, yyyy h:mm a') : 'Invalid date';
}

/** Seconds as "mm:ss" (minutes keep counting past 59). */
export function formatDuration(totalSeconds: number): string {
  const seconds = Math.max(0, Math.floor(totalSeconds));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(Math.floor(seconds / 60))}:${pad(seconds % 60)}`;
}
