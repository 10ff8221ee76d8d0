export { dictationLatency } from './dictationLatency';
export { LatencyRecorder } from './latencyRecorder';
export type { LatencyRecorderDeps } from './latencyRecorder';
export { LATENCY_LOG_LIMIT, LATENCY_STORAGE_KEY, parseLatencyLog, serializeLatencyLog } from './latencyLog';
export type { FigureKey, LatencyEntry, StartKind } from './latencyLog';
export { FIGURES, formatDuration, nearestRank, summarizeLatency } from './latencySummary';
export type { FigureSummary, LatencySummary, StartSummary } from './latencySummary';
export { clearLatencyLog, readLatencyLog } from './latencyStore';
export { useLatencySummary } from './useLatencySummary';
