/**
 * Dictation diagnostics: `dictationLog` lines timed from the last key press, mirrored to the
 * shell's terminal; `DictationMetrics`, the press-to-event latencies reported as usage events;
 * and `RenderRateCounter`, a screen's renders per second.
 */
import { invoke } from '../../core/host';
import { eventTracker } from '../../core/events/eventTracker';

function clockNow(): number {
  return typeof performance !== 'undefined' && typeof performance.now === 'function' ? performance.now() : Date.now();
}

/** Where the log's clock starts: the page load, then the last press. */
let clockOrigin = typeof performance !== 'undefined' && typeof performance.now === 'function' ? 0 : Date.now();

function resetLogClock(at: number): void {
  clockOrigin = at;
}

function detailText(detail: unknown): string {
  if (typeof detail === 'string') return detail;
  if (detail instanceof Error) return detail.message;
  try {
    return JSON.stringify(detail) ?? String(detail);
  } catch {
    return String(detail);
  }
}

/** Sends one line to the shell's terminal without waiting; outside the shell it is dropped. */
function toTerminal(line: string): void {
  try {
    void invoke('log_to_terminal', { message: line }).catch(() => undefined);
  } catch {
    // The bridge is not ready: the console has the line.
  }
}

/** Writes a line to the console and to the terminal, with the detail when there is one. */
function writeLine(line: string, detail: unknown, hasDetail: boolean): void {
  if (hasDetail) {
    console.log(line, detail);
    toTerminal(`${line} ${detailText(detail)}`);
  } else {
    console.log(line);
    toTerminal(line);
  }
}

/** One diagnostic line: "[DICT:tag] +123ms  message". */
export function dictationLog(tag: string, message: string, detail?: unknown): void {
  const elapsed = Math.round(clockNow() - clockOrigin);
  writeLine(`[DICT:${tag}] +${elapsed}ms  ${message}`, detail, detail !== undefined);
}

export type MetricLabel = 'press→socket-open' | 'press→first-interim' | 'press→first-final' | 'stop→torn-down';

/** What a metrics listener hears: the press and stop marks and each reported interval. */
export type MetricsEvent =
  | { type: 'press' }
  | { type: 'stop' }
  | { type: 'figure'; metric: MetricLabel; ms: number };

export type MetricsListener = (event: MetricsEvent) => void;

export interface DictationMetricsOptions {
  now?: () => number;
  record?: (metric: MetricLabel, ms: number) => void;
  log?: (line: string) => void;
}

/** Latencies from a key press, measured once per press and reported as usage events. */
export class DictationMetricsTracker {
  readonly marks = new Map<'press' | 'stop', number>();
  firstInterimSeen = false;
  firstFinalSeen = false;
  private readonly now: () => number;
  private readonly record: (metric: MetricLabel, ms: number) => void;
  private readonly log: (line: string) => void;
  private readonly listeners = new Set<MetricsListener>();

  constructor(options: DictationMetricsOptions = {}) {
    this.now = options.now ?? clockNow;
    this.record =
      options.record ?? ((metric, ms) => eventTracker.enqueueRaw('dictation_timing', 'stt', { metric, ms }));
    this.log = options.log ?? ((line) => writeLine(line, undefined, false));
  }

  pressStart(): void {
    const at = this.now();
    resetLogClock(at);
    this.marks.set('press', at);
    this.firstInterimSeen = false;
    this.firstFinalSeen = false;
    this.log('[dictation-metrics] ▶ press');
    this.notify({ type: 'press' });
  }

  socketOpen(): void {
    this.report('press', 'press→socket-open');
  }

  firstInterim(): void {
    if (this.firstInterimSeen || !this.marks.has('press')) return;
    this.firstInterimSeen = true;
    this.report('press', 'press→first-interim');
  }

  firstFinal(): void {
    if (this.firstFinalSeen || !this.marks.has('press')) return;
    this.firstFinalSeen = true;
    this.report('press', 'press→first-final');
  }

  stopStart(): void {
    this.marks.set('stop', this.now());
    this.log('[dictation-metrics] ⏹ stop');
    this.notify({ type: 'stop' });
  }

  tornDown(): void {
    this.report('stop', 'stop→torn-down');
  }

  private report(mark: 'press' | 'stop', label: MetricLabel): void {
    const start = this.marks.get(mark);
    if (start === undefined) return;
    const ms = Math.round(this.now() - start);
    this.log(`[dictation-metrics] ${label}: +${ms}ms`);
    try {
      this.record(label, ms);
    } catch {
      // A usage event is never worth a failed dictation step.
    }
    this.notify({ type: 'figure', metric: label, ms });
  }

  /** Hears every mark and interval after it is logged and sent; returns the remover. */
  subscribe(listener: MetricsListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private notify(event: MetricsEvent): void {
    for (const listener of this.listeners) {
      try {
        listener(event);
      } catch {
        // A listener's failure must not break the dictation step that reported.
      }
    }
  }
}

/** The page's one metrics tracker. */
export const DictationMetrics = new DictationMetricsTracker();

/**
 * Counts a screen's renders: call `count()` on every render; every second, when there were any,
 * it logs "<name> renders/sec: <n>" under the tag "render" and starts again. `stop()` ends it.
 */
export class RenderRateCounter {
  private renders = 0;
  private readonly timer: ReturnType<typeof setInterval>;

  constructor(
    readonly name: string,
    private readonly log: (tag: string, message: string) => void = dictationLog,
  ) {
    this.timer = setInterval(() => this.flush(), 1000);
  }

  count(): void {
    this.renders++;
  }

  stop(): void {
    clearInterval(this.timer);
  }

  private flush(): void {
    if (this.renders > 0) this.log('render', `${this.name} renders/sec: ${this.renders}`);
    this.renders = 0;
  }
}
