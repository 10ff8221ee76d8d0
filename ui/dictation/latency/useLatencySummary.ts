/** The latency summary of the stored log, kept up to date as either window writes it. */
import { useMemo, useSyncExternalStore } from 'react';
import { parseLatencyLog } from './latencyLog';
import { clearLatencyLog, readLatencyRaw, subscribeLatencyLog } from './latencyStore';
import { summarizeLatency, type LatencySummary } from './latencySummary';

export function useLatencySummary(): { summary: LatencySummary; clear: () => void } {
  const raw = useSyncExternalStore(subscribeLatencyLog, readLatencyRaw, () => null);
  const summary = useMemo(() => summarizeLatency(parseLatencyLog(raw)), [raw]);
  return { summary, clear: clearLatencyLog };
}
