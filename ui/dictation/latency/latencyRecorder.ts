/**
 * Turns the dictation metrics of this window into latency log entries: a press opens an entry, the
 * stop writes it, and figures that arrive after the stop (the teardown, a late first phrase) amend
 * the written entry. The usage events the metrics send are not touched.
 *
 * Only the figures that belong to the dictation are kept: a connection opened after the stop is a
 * prewarm for the next press, and a teardown without a stop of this dictation is timed from an
 * older stop, so neither is this dictation's figure.
 */
import type { MetricLabel, MetricsEvent } from '../vendor';
import { putEntry, type FigureKey, type LatencyEntry, type StartKind } from './latencyLog';

const KEY_OF: Record<MetricLabel, FigureKey> = {
  'press→socket-open': 'socketOpen',
  'press→first-interim': 'firstInterim',
  'press→first-final': 'firstFinal',
  'stop→torn-down': 'tornDown',
};

/** An Option double tap counts for the press that follows it within this time. */
const TAP_TO_PRESS_MS = 1000;

export interface LatencyRecorderDeps {
  readLog: () => LatencyEntry[];
  writeLog: (entries: readonly LatencyEntry[]) => void;
  /** A monotonic clock for intervals. */
  now: () => number;
  /** The wall clock for the entry's time. */
  wallClock: () => number;
  newId: () => string;
}

interface OpenDictation {
  entry: LatencyEntry;
  tapAt: number | null;
  stopped: boolean;
  written: boolean;
}

export class LatencyRecorder {
  private current: OpenDictation | null = null;
  private tapAt: number | null = null;

  constructor(private readonly deps: LatencyRecorderDeps) {}

  /** Hears the metrics tracker. */
  readonly observe = (event: MetricsEvent): void => {
    if (event.type === 'press') this.press();
    else if (event.type === 'stop') this.stop();
    else this.figure(KEY_OF[event.metric], event.ms);
  };

  /** The Option double tap that is about to start dictation. */
  hotKeyTap(): void {
    this.tapAt = this.deps.now();
  }

  /** Whether the press resumed an open session (warm) or opened a new one (cold). */
  noteStart(kind: StartKind): void {
    const open = this.current;
    if (!open || open.stopped) return;
    open.entry = { ...open.entry, start: kind };
    this.amend(open);
  }

  /** The screen now shows the recording: ends the Option-key figure of a tap-started dictation. */
  recordingShown(): void {
    const open = this.current;
    if (!open || open.stopped || open.tapAt === null || open.entry.ms.hotKey !== undefined) return;
    this.setFigure(open, 'hotKey', this.deps.now() - open.tapAt);
  }

  private press(): void {
    const previous = this.current;
    // A dictation that was never stopped still counts once a new one begins, if it measured anything.
    if (previous && !previous.written && Object.keys(previous.entry.ms).length > 0) this.write(previous);
    const at = this.deps.now();
    const tapAt = this.tapAt !== null && at - this.tapAt <= TAP_TO_PRESS_MS ? this.tapAt : null;
    this.tapAt = null;
    this.current = {
      entry: { id: this.deps.newId(), at: this.deps.wallClock(), start: null, ms: {} },
      tapAt,
      stopped: false,
      written: false,
    };
  }

  private stop(): void {
    const open = this.current;
    if (!open || open.stopped) return;
    open.stopped = true;
    this.write(open);
  }

  private figure(key: FigureKey, ms: number): void {
    const open = this.current;
    if (!open || open.entry.ms[key] !== undefined) return;
    if (key === 'socketOpen' && open.stopped) return;
    if (key === 'tornDown' && !open.stopped) {
      open.stopped = true;
      this.write(open);
      return;
    }
    this.setFigure(open, key, ms);
  }

  private setFigure(open: OpenDictation, key: FigureKey, ms: number): void {
    open.entry = { ...open.entry, ms: { ...open.entry.ms, [key]: Math.max(0, Math.round(ms)) } };
    this.amend(open);
  }

  /** A written entry is rewritten with what changed; an open one waits for its stop. */
  private amend(open: OpenDictation): void {
    if (open.written) this.write(open);
  }

  private write(open: OpenDictation): void {
    open.written = true;
    try {
      this.deps.writeLog(putEntry(this.deps.readLog(), open.entry));
    } catch {
      // The log is a convenience; a dictation never fails because of it.
    }
  }
}
