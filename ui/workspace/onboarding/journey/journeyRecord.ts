/**
 * The journey record under "qf_journey_v1": the answers given so far and the screen the user is
 * on. It is rewritten after every change and removed when the journey completes, so leaving the
 * program mid-way and coming back resumes the same screen.
 */
import { readStorage, removeStorage, writeStorage } from '../../../core/storage';
import type { Region, ReportPrefs } from '../../../core/records/types';

export const JOURNEY_STORAGE_KEY = 'qf_journey_v1';

export const SCREENS = ['id', 'challenge', 'sandbox', 'payoff', 'claim', 'templates', 'launch'] as const;
export type ScreenId = (typeof SCREENS)[number];

export type ImpressionStyle = NonNullable<ReportPrefs['impression']>;
export type NormalsStyle = NonNullable<ReportPrefs['normals']>;
export type AdviceStyle = NonNullable<ReportPrefs['advice']>;

export interface JourneyPrefs {
  impression: ImpressionStyle;
  normals: NormalsStyle;
  /** "standard" until the style panel is saved; the panel itself offers "include" and "omit". */
  advice: AdviceStyle | 'standard';
}

export interface JourneyCtx {
  name: string;
  spec: string;
  maxRange?: string;
  minutes: number;
  region: Region;
  prefs: JourneyPrefs;
  theme: string;
  palette: string;
  sandboxDone: boolean;
  /** The personal best in seconds, set when the sandbox writes its report. */
  reportTime?: number;
}

export interface JourneyRecord {
  ctx: JourneyCtx;
  screen: ScreenId;
}

export const DEFAULT_PREFS: JourneyPrefs = { impression: 'standard', normals: 'standard', advice: 'standard' };

export function defaultCtx(): JourneyCtx {
  return {
    name: '',
    spec: '',
    minutes: 15,
    region: 'EU',
    prefs: { ...DEFAULT_PREFS },
    theme: 'dark',
    palette: 'aurora',
    sandboxDone: false,
  };
}

export function defaultRecord(): JourneyRecord {
  return { ctx: defaultCtx(), screen: 'id' };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function isScreen(value: unknown): value is ScreenId {
  return typeof value === 'string' && (SCREENS as readonly string[]).includes(value);
}

/**
 * The stored record over the defaults. Text that is not JSON, or JSON that is not a record, gives
 * the defaults and the first screen; an unknown screen name gives the first screen.
 */
export function parseJourney(raw: string | null): JourneyRecord {
  if (raw === null) return defaultRecord();
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return defaultRecord();
  }
  if (!isRecord(parsed)) return defaultRecord();
  const base = defaultCtx();
  const stored = isRecord(parsed.ctx) ? parsed.ctx : {};
  const prefs = isRecord(stored.prefs) ? { ...base.prefs, ...stored.prefs } : base.prefs;
  return {
    ctx: { ...base, ...stored, prefs } as JourneyCtx,
    screen: isScreen(parsed.screen) ? parsed.screen : 'id',
  };
}

export function readJourney(): JourneyRecord {
  return parseJourney(readStorage(JOURNEY_STORAGE_KEY));
}

export function writeJourney(record: JourneyRecord): void {
  writeStorage(JOURNEY_STORAGE_KEY, JSON.stringify(record));
}

export function removeJourney(): void {
  removeStorage(JOURNEY_STORAGE_KEY);
}

/** The screen after `screen`; the last one stays. There is no way back. */
export function nextScreen(screen: ScreenId): ScreenId {
  const index = SCREENS.indexOf(screen);
  return SCREENS[Math.min(index + 1, SCREENS.length - 1)];
}
