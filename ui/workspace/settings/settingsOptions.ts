/**
 * What the settings pages offer and how they read it from a profile: the report detail level, the
 * three writing-style groups and the region. Plain data and readers, no React.
 */
import { SPECIALIZATIONS } from '../../core/auth/AuthPage';
import type { Region, ReportPrefs, User } from '../../core/records/types';

export type DetailLevel = User['reportDetailLevel'];

export interface ChoiceOption<T extends string> {
  value: T;
  label: string;
  description: string;
}

export const DETAIL_LEVEL_OPTIONS: ChoiceOption<DetailLevel>[] = [
  {
    value: 'simple',
    label: 'Simple',
    description: 'Concise report with curated macro phrasing for your dictated findings. (Current behaviour.)',
  },
  {
    value: 'enhanced',
    label: 'Enhanced',
    description: 'Clinically reordered, interpreted findings plus a synthesizing impression — a fuller, senior-style read.',
  },
];

export type StyleKey = keyof Required<ReportPrefs>;

/**
 * The writing style as the page holds it. A value the profile holds but this page does not offer
 * is kept as it was (so a save of another group sends it back unchanged) and shows no option as
 * chosen.
 */
export type WritingStyle = Record<StyleKey, string>;

export interface StyleGroup {
  key: StyleKey;
  title: string;
  subtitle: string;
  options: ChoiceOption<string>[];
}

export const STYLE_GROUPS: StyleGroup[] = [
  {
    key: 'impression',
    title: 'Impression style',
    subtitle: 'How the summary reads',
    options: [
      { value: 'concise', label: 'Concise', description: 'One tight sentence.' },
      { value: 'standard', label: 'Standard', description: 'Balanced clinical summary.' },
      { value: 'descriptive', label: 'Descriptive', description: 'Full, detailed synthesis.' },
    ],
  },
  {
    key: 'normals',
    title: 'Normal statements',
    subtitle: 'How negatives read',
    options: [
      { value: 'brief', label: 'Brief', description: '"Otherwise unremarkable."' },
      { value: 'standard', label: 'Standard', description: 'A short negative statement.' },
      { value: 'exhaustive', label: 'Exhaustive', description: 'Every negative spelled out.' },
    ],
  },
  {
    key: 'advice',
    title: 'Recommendations',
    subtitle: 'Follow-up guidance',
    options: [
      { value: 'include', label: 'Include', description: 'Add an Advice section.' },
      { value: 'omit', label: 'Omit', description: 'No follow-up line.' },
    ],
  },
];

export const DEFAULT_WRITING_STYLE: WritingStyle = { impression: 'standard', normals: 'standard', advice: 'include' };

/** The writing style of a profile: each missing or non-text value reads as its default. */
export function readWritingStyle(prefs: ReportPrefs | null | undefined): WritingStyle {
  const stored = (prefs ?? {}) as Record<string, unknown>;
  const pick = (key: StyleKey) => {
    const value = stored[key];
    return typeof value === 'string' && value !== '' ? value : DEFAULT_WRITING_STYLE[key];
  };
  return { impression: pick('impression'), normals: pick('normals'), advice: pick('advice') };
}

/** The writing style as the profile stores it, under `onboarding.report_prefs`. */
export function writingStyleUpdate(style: WritingStyle): { report_prefs: ReportPrefs } {
  return { report_prefs: { ...style } as ReportPrefs };
}

export const sameStyle = (a: WritingStyle, b: WritingStyle) =>
  a.impression === b.impression && a.normals === b.normals && a.advice === b.advice;

export interface RegionOption {
  value: Region;
  label: string;
  disabled: boolean;
}

/** Only the United States is offered; the others are shown so the user sees they exist. */
export const REGION_OPTIONS: RegionOption[] = [
  { value: 'US', label: 'United States', disabled: false },
  { value: 'EU', label: 'European Union', disabled: true },
  { value: 'IN', label: 'India', disabled: true },
];

/** The region the form shows and sends: always the one region on offer. */
export const OFFERED_REGION: Region = 'US';

/**
 * Sign-up stores a specialization picked from its list as a code ("nuclear-medicine"); the form
 * shows such a code by its name and anything else as typed.
 */
export function specializationText(stored: string): string {
  return SPECIALIZATIONS.find((entry) => entry.value === stored)?.label ?? stored;
}

/** What the form sends: the code when the text names a listed specialization, else the text. */
export function specializationValue(text: string): string {
  const wanted = text.trim().toLowerCase();
  return SPECIALIZATIONS.find((entry) => entry.label.toLowerCase() === wanted)?.value ?? text.trim();
}
