/** The sandbox's "personal best" and how much faster it is than the user's own average. */

/** Seconds assumed for a sandbox report that was generated without any dictation. */
export const NO_DICTATION_SECONDS = 50;
export const DEFAULT_MINUTES = 15;
/** Shown before the sandbox has produced a time (a journey resumed past it). */
export const FALLBACK_REPORT_TIME = 102;

/**
 * The personal best in seconds from the dictation's length and the average minutes per report:
 * the dictation counts between 40 and 110 s, at most 55 % of the user's own time, never less than
 * 20 s and always at least 10 s under that time.
 */
export function personalBest(dictationSeconds: number, averageMinutes: number | undefined): number {
  const d = dictationSeconds > 0 ? dictationSeconds : NO_DICTATION_SECONDS;
  const m = averageMinutes ?? DEFAULT_MINUTES;
  const r = Math.max(60, m * 60);
  const n = Math.min(110, Math.max(40, Math.round(d)));
  const s = Math.min(n, Math.round(r * 0.55));
  return Math.max(20, Math.min(s, r - 10));
}

/** How many times faster than the average, one decimal, between 1.5 and 12. */
export function speedFactor(averageMinutes: number, reportTime: number): number {
  const raw = Math.round((10 * Math.max(60, averageMinutes * 60)) / Math.max(1, reportTime)) / 10;
  return Math.min(12, Math.max(1.5, raw));
}

/** "1.8" or "12" (a whole factor drops its ".0"). */
export function formatFactor(factor: number): string {
  return factor.toFixed(1).replace(/\.0$/, '');
}

/** Whole minutes and two-digit seconds: 50 gives { minutes: 0, seconds: "50" }. */
export function splitTime(totalSeconds: number): { minutes: number; seconds: string } {
  const whole = Math.max(0, Math.round(totalSeconds));
  return { minutes: Math.floor(whole / 60), seconds: String(whole % 60).padStart(2, '0') };
}

/** "0m 50s". */
export function formatBest(totalSeconds: number): string {
  const { minutes, seconds } = splitTime(totalSeconds);
  return `${minutes}m ${seconds}s`;
}
