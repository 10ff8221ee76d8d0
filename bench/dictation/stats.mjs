// Figures over a set of samples, in milliseconds.

/** The median (the mean of the two middle values for an even count) and the 95th percentile
 * (nearest rank: the smallest value with at least 95 % of the samples at or below it). */
export function summary(values) {
  if (values.length === 0) return { median: Number.NaN, p95: Number.NaN };
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  const p95 = sorted[Math.max(0, Math.ceil(0.95 * sorted.length) - 1)];
  return { median, p95 };
}

/** "12.345 ms" under 100 ms, "123.4 ms" above. */
export function formatMs(ms) {
  return `${ms.toFixed(ms < 100 ? 3 : 1)} ms`.padStart(10);
}

/** How many times the reference a figure is ("inf" when the reference is below the clock's step). */
export function ratio(value, reference) {
  if (!(reference > 0)) return 'inf';
  return `${(value / reference).toFixed(1)}x`;
}
