/** This window's latency recorder over browser storage. */
import { LatencyRecorder } from './latencyRecorder';
import { readLatencyLog, writeLatencyLog } from './latencyStore';

let counter = 0;

function newId(): string {
  counter += 1;
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}-${counter}`;
}

export const dictationLatency = new LatencyRecorder({
  readLog: readLatencyLog,
  writeLog: writeLatencyLog,
  now: () => performance.now(),
  wallClock: () => Date.now(),
  newId,
});
