/** The journey's fixed content: acts, ranges, pace comments, specialties, style options. */
import type { ScreenId } from './journeyRecord';
import { STYLE_GROUPS, type StyleKey } from '../../settings/settingsOptions';

export interface Act {
  numeral: string;
  name: string;
  screens: ScreenId[];
}

export const ACTS: Act[] = [
  { numeral: 'I', name: 'Identity', screens: ['id'] },
  { numeral: 'II', name: 'Challenge', screens: ['challenge'] },
  { numeral: 'III', name: 'Sandbox', screens: ['sandbox'] },
  { numeral: 'IV', name: 'Payoff', screens: ['payoff', 'claim'] },
  { numeral: 'V', name: 'Templates', screens: ['templates'] },
  { numeral: 'VI', name: 'Launch', screens: ['launch'] },
];

/** The index of the act a screen belongs to. */
export function actIndex(screen: ScreenId): number {
  return ACTS.findIndex((act) => act.screens.includes(screen));
}

export interface CaseRange {
  id: string;
  label: string;
  percent: number;
  tag: string;
}

export const RANGES: CaseRange[] = [
  { id: '0-10', label: '0–10', percent: 41, tag: 'Quality over quantity — we respect that.' },
  { id: '10-20', label: '10–20', percent: 63, tag: "A full, honest day's reading." },
  { id: '20-30', label: '20–30', percent: 78, tag: "You're carrying more than most." },
  { id: '30-40', label: '30–40', percent: 90, tag: "We're dealing with a heavy hitter." },
  { id: '40-50', label: '40–50', percent: 96, tag: 'Few people on earth read at that pace.' },
  { id: '50+', label: '50+', percent: 99, tag: 'Frankly, a little terrifying. Top of the field.' },
];

export function rangeById(id: string | undefined): CaseRange | undefined {
  return RANGES.find((range) => range.id === id);
}

export const MIN_MINUTES = 1;
export const MAX_MINUTES = 20;

/** What the slider says about a pace of `minutes` per report. */
export function paceComment(minutes: number): string {
  if (minutes <= 7) return "Fast hands. Most rads can't touch that.";
  if (minutes <= 12) return "Quick. That's a genuinely strong pace.";
  if (minutes <= 16) return 'Right in the pocket — the honest average.';
  if (minutes <= 19) return "Thorough. You clearly don't cut corners.";
  return "Careful and complete. Nobody's rushing you.";
}

/** Minutes as the screens say them: 20 stands for twenty or more. */
export function minutesLabel(minutes: number): string {
  return minutes >= MAX_MINUTES ? '20+' : String(minutes);
}

export const SPECIALTIES = [
  'General radiology',
  'Diagnostic radiology',
  'Interventional radiology',
  'Nuclear medicine',
  'Radiation oncology',
] as const;

export const DEFAULT_SPECIALTY = 'General radiology';

export interface StyleOption<V extends string> {
  value: V;
  label: string;
  description: string;
}

export interface StyleGroup<K extends string, V extends string> {
  key: K;
  title: string;
  subtitle: string;
  options: StyleOption<V>[];
}

/**
 * A writing-style group as the settings page offers it, with the journey's own wording where it
 * differs.
 */
function settingsGroup<K extends StyleKey, V extends string>(key: K, wording: Partial<Record<V, string>> = {}): StyleGroup<K, V> {
  const group = STYLE_GROUPS.find((candidate) => candidate.key === key);
  if (!group) throw new Error(`No writing-style group "${key}"`);
  return {
    key,
    title: group.title,
    subtitle: group.subtitle,
    options: group.options.map((option) => ({
      value: option.value as V,
      label: option.label,
      description: wording[option.value as V] ?? option.description,
    })),
  };
}

export const IMPRESSION_GROUP = settingsGroup<'impression', 'concise' | 'standard' | 'descriptive'>('impression');

export const NORMALS_GROUP = settingsGroup<'normals', 'brief' | 'standard' | 'exhaustive'>('normals', {
  brief: '“Otherwise unremarkable.”',
});

export const ADVICE_GROUP = settingsGroup<'advice', 'include' | 'omit'>('advice', {
  include: 'Add an Advice section after the impression.',
});
