/**
 * Test support for the generation controller: a report service whose streams the test drives
 * event by event through the real dispatch table, a small section regeneration, and fakes of
 * the page's hooks. Used only by the tests in this folder.
 */
import { afterEach, beforeEach, vi } from 'vitest';
import { EventTracker } from '../../../core/events/eventTracker';
import type { ReportVersion } from '../../../core/records/types';
import type { StreamCallbacks, StreamEnding } from '../../../services/report';
import { dispatchFor } from '../../../services/report/streamEvents';
import { resetFloaterState, useFloaterStore, type FloaterState } from '../floaterState';
import { createFloaterGeneration } from './floaterGeneration';
import { immediately, type FrameScheduler } from './frameBatch';
import type { FloaterGenerationDeps, SectionRegeneration, SectionRegenerationView } from './types';

/** One running stream: the test sends the server's events, the controller sees its callbacks. */
export class FakeStream {
  ended = false;
  private resolve!: (ending: StreamEnding) => void;
  private reject!: (error: unknown) => void;
  readonly promise: Promise<StreamEnding>;

  constructor(
    readonly name: string,
    readonly args: unknown[],
    readonly callbacks: StreamCallbacks,
  ) {
    this.promise = new Promise<StreamEnding>((resolve, reject) => {
      this.resolve = resolve;
      this.reject = reject;
    });
  }

  /** Delivers one server event the way the stream runner does; an ending ends the stream. */
  send(event: string, data: Record<string, unknown> = {}, extra: Record<string, unknown> = {}): void {
    if (this.ended) throw new Error(`${this.name}: event "${event}" after the end`);
    const dispatch = dispatchFor({ event, data, ...extra });
    if (dispatch.kind === 'call') dispatch.run(this.callbacks);
    else if (dispatch.kind === 'end') {
      this.ended = true;
      dispatch.run(this.callbacks);
      this.resolve(dispatch.ending);
    } else if (dispatch.kind === 'malformed') throw new Error(`${this.name}: malformed test event ${event}`);
  }

  node(node: string, data: Record<string, unknown> = {}): void {
    this.send('node_complete', data, { node });
  }

  /** The request failed: the runner reports the error and rejects. */
  fail(message: string): void {
    this.ended = true;
    this.callbacks.onError(message);
    this.reject(new Error(message));
  }
}

type StreamName =
  | 'generateReportStream'
  | 'resumeAgeGenderStudyStream'
  | 'resumeTemplateSelectionStream'
  | 'surgicalRegenerateStream'
  | 'fullRegenerateStream';

export function fakeReportService() {
  const streams: FakeStream[] = [];
  const stream =
    (name: StreamName) =>
    (...args: unknown[]): Promise<StreamEnding> => {
      const callbacks = args[args.length - 1] as StreamCallbacks;
      const s = new FakeStream(name, args.slice(0, -1), callbacks);
      streams.push(s);
      return s.promise;
    };
  let versions: ReportVersion[] = [];
  const service = {
    generateReportStream: vi.fn(stream('generateReportStream')),
    resumeAgeGenderStudyStream: vi.fn(stream('resumeAgeGenderStudyStream')),
    resumeTemplateSelectionStream: vi.fn(stream('resumeTemplateSelectionStream')),
    surgicalRegenerateStream: vi.fn(stream('surgicalRegenerateStream')),
    fullRegenerateStream: vi.fn(stream('fullRegenerateStream')),
    updateReport: vi.fn(async (reportId: number) => ({ report_id: reportId }) as never),
    getReportVersions: vi.fn(async () => ({ versions })),
  };
  return {
    service,
    streams,
    /** The most recent stream, which must have been started under `name`. */
    last(name: StreamName): FakeStream {
      const s = streams[streams.length - 1];
      if (!s || s.name !== name) throw new Error(`expected a running ${name}, found ${s?.name ?? 'none'}`);
      return s;
    },
    setVersions(list: ReportVersion[]) {
      versions = list;
    },
  };
}

export function version(id: number, number: number, text: string): ReportVersion {
  return { version_id: id, version_number: number, restructure_report: text, created_at: `2024-01-0${number}`, updated_at: '' };
}

const isHeader = (line: string) => /^[A-Z][A-Z /&()-]+:?$/.test(line.trim());
const key = (line: string) => line.trim().replace(/:$/, '').toUpperCase();

/** Replaces the body of `section` (up to the next header line). */
function replaceBody(text: string, section: string, body: string): string {
  const lines = text.split('\n');
  const start = lines.findIndex((l) => isHeader(l) && key(l) === key(section));
  if (start < 0) return text;
  let end = start + 1;
  while (end < lines.length && !isHeader(lines[end])) end++;
  return [...lines.slice(0, start + 1), body, ...lines.slice(end)].join('\n');
}

function bodyOf(text: string, section: string): string[] {
  const lines = text.split('\n');
  const start = lines.findIndex((l) => isHeader(l) && key(l) === key(section));
  if (start < 0) return [];
  const out: string[] = [];
  for (let i = start + 1; i < lines.length && !isHeader(lines[i]); i++) out.push(lines[i]);
  return out;
}

const trimmedLines = (lines: string[]) => lines.map((l) => l.trim()).filter((l) => l !== '');

/**
 * A small section-by-section regeneration with the workspace's behaviour: sections replaced as
 * they complete, removed and added lines per section, removed lines put back on finish.
 */
export function fakeSectionRegeneration(baseline: string, onChange?: (view: SectionRegenerationView) => void): SectionRegeneration {
  let working = baseline;
  let displayed = baseline;
  let regenerating: string[] = [];
  let rebuild = false;
  const diffs = new Map<string, { removed: string[]; added: string[] }>();
  const view = (): SectionRegenerationView => {
    const all = [...diffs.values()];
    return {
      displayed,
      regenerating: [...regenerating],
      added: all.flatMap((d) => d.added),
      removed: all.flatMap((d) => d.removed),
    };
  };
  return {
    handlers: {
      onChangeAnalysis(data) {
        if (data.execution_path === 'full_rebuild' || data.execution_path === 'clean_report') rebuild = true;
        else regenerating = [...data.affected_sections];
        onChange?.(view());
      },
      onFullRebuildRedirect() {
        rebuild = true;
      },
      onSectionComplete({ section, content }) {
        working = replaceBody(working, section, content);
        const before = trimmedLines(bodyOf(baseline, section));
        const after = trimmedLines(content.split('\n'));
        const removed = before.filter((l) => !after.includes(l));
        const added = after.filter((l) => !before.includes(l));
        if (removed.length || added.length) diffs.set(section, { removed, added });
        displayed = replaceBody(displayed, section, content);
        regenerating = regenerating.filter((s) => s.toUpperCase() !== section.toUpperCase());
        onChange?.(view());
      },
    },
    fullRebuildNeeded: () => rebuild,
    workingText: () => working,
    view,
    finish() {
      const changedSections = [...diffs.keys()];
      for (const [section, d] of diffs) {
        if (d.removed.length) displayed = replaceBody(displayed, section, [...d.removed, ...bodyOf(displayed, section)].join('\n'));
      }
      const result = { changedSections, view: view(), workingText: working };
      diffs.clear();
      return result;
    },
  };
}

/** One pending display at a time, on the (fake) timers. */
export function fakeDifferenceDisplay() {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    show: vi.fn((onEnd: () => void, ms = 10_000) => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        onEnd();
      }, ms);
    }),
    cancel: vi.fn(() => {
      if (timer) clearTimeout(timer);
      timer = null;
    }),
  };
}

/** Everything the controller needs, with the real page store and a real usage tracker. */
export function setUp(options: { scheduleFrame?: FrameScheduler } = {}) {
  resetFloaterState();
  const reports = fakeReportService();
  const posts: { url: string; body: unknown }[] = [];
  const tracker = new EventTracker({ post: (url, body) => posts.push({ url, body }), target: null, newId: () => 'id' });
  for (const method of [
    'setUserId',
    'transcriptReceived',
    'reportGenerationStarted',
    'reportGenerationCompleted',
    'reportGenerationError',
    'templateAutoMatched',
    'templateManuallySelected',
    'interruptShown',
    'interruptCancelled',
    'reportSaved',
    'reportRegenerated',
    'reportEdited',
  ] as const) {
    vi.spyOn(tracker, method);
  }
  const log = { log: vi.fn(), warn: vi.fn(), error: vi.fn() };
  const engine = {
    cancelPrewarm: vi.fn(),
    canResume: vi.fn(() => false),
    isRecording: vi.fn(() => false),
    stopRecording: vi.fn(async () => {}),
  };
  const deps = {
    store: { getState: useFloaterStore.getState, setState: useFloaterStore.setState },
    reportService: reports.service,
    validateReport: vi.fn(async (reportId: number) => [{ agent_name: `checked ${reportId}`, results: [] }]),
    loadTemplateChoices: vi.fn(async () => [{ id: 7, name: 'CT Brain' }]),
    tracker,
    emitAll: vi.fn(async () => {}),
    invoke: vi.fn(async () => null),
    enterReportMode: vi.fn(async () => true),
    showPanelEnter: vi.fn(),
    engine,
    stopRecordingForUpdate: vi.fn(),
    userId: vi.fn((): string | null => 'user-1'),
    // Marks what went through the normaliser, so a test can tell normalised text from raw.
    normalize: vi.fn((text: string) => text.replace(/^## (.*)$/gm, (_m, h: string) => h.toUpperCase()).trim()),
    createSectionRegeneration: vi.fn(fakeSectionRegeneration),
    differenceDisplay: fakeDifferenceDisplay(),
    log,
    // Each message is applied as it comes unless a test drives the frames itself.
    scheduleFrame: options.scheduleFrame ?? immediately,
  } satisfies FloaterGenerationDeps;
  const generation = createFloaterGeneration(deps);
  const state = (): FloaterState => useFloaterStore.getState();
  const set = (partial: Partial<FloaterState>) => useFloaterStore.setState(partial);
  /** Flushes the tracker and gives the queued usage events of one type. */
  const events = (type: string): Record<string, unknown>[] => {
    tracker.flush();
    return posts
      .flatMap((p) => ((p.body as { events?: { event_type: string; payload: Record<string, unknown> }[] }).events ?? []))
      .filter((e) => e.event_type === type)
      .map((e) => e.payload);
  };
  return {
    deps,
    generation,
    reports,
    tracker,
    posts,
    log,
    engine,
    state,
    set,
    events,
    dispose() {
      generation.dispose();
      tracker.dispose();
    },
  };
}

/** Lets pending promise continuations run (fake timers do not advance on their own). */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

/**
 * Sets up a fresh harness with fake timers before each test of the file and disposes of it after;
 * the returned function gives the current one.
 */
export function harnessPerTest(options?: () => Parameters<typeof setUp>[0]): () => ReturnType<typeof setUp> {
  let harness: ReturnType<typeof setUp> | null = null;
  beforeEach(() => {
    vi.useFakeTimers();
    harness = setUp(options?.());
  });
  afterEach(() => {
    harness?.dispose();
    vi.useRealTimers();
  });
  return () => {
    if (!harness) throw new Error('the harness exists only inside a test');
    return harness;
  };
}
