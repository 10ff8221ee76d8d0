/**
 * The user's copy settings as kept in the profile's preferences ("safe_copy"): the paste
 * profiles, the active one, and whether the meaning-change guard runs. Reading never fails:
 * a missing or unreadable value reads as the default.
 */
import {
  BUILT_IN_PROFILES,
  PLAIN_TEXT_NAME,
  PLAIN_TEXT_PROFILE,
  type BulletStyle,
  type HeadingStyle,
  type PasteProfile,
} from '../../workspace/report/paste/pasteFormat';

export interface SafeCopySettings {
  /** The built-in profiles first (as the user set them), then the user's own, by name. */
  profiles: PasteProfile[];
  activeProfile: string;
  meaningGuard: boolean;
  /**
   * Whether the user has chosen any paste settings. Until then a copy writes HTML and plain text
   * together, as it always has.
   */
  chosen: boolean;
}

/** A profile as stored: the backend's field names. */
export interface StoredPasteProfile {
  name: string;
  kind: 'plain' | 'rich';
  headings: HeadingStyle;
  heading_colon: boolean;
  blank_line_between_sections: boolean;
  bold_markers: 'keep' | 'remove';
  line_endings: 'lf' | 'crlf';
  bullets: BulletStyle;
}

export interface StoredSafeCopy {
  paste_profiles?: StoredPasteProfile[];
  active_paste_profile?: string;
  meaning_guard?: boolean;
}

export const MAX_PROFILE_NAME = 40;

export const DEFAULT_SAFE_COPY: SafeCopySettings = {
  profiles: [...BUILT_IN_PROFILES],
  activeProfile: PLAIN_TEXT_NAME,
  meaningGuard: true,
  chosen: false,
};

const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
const flag = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);

function readProfile(value: unknown): PasteProfile | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  const name = typeof v.name === 'string' ? v.name.trim().slice(0, MAX_PROFILE_NAME) : '';
  if (name === '') return null;
  const base = BUILT_IN_PROFILES.find((p) => p.name === name) ?? PLAIN_TEXT_PROFILE;
  return {
    name,
    kind: oneOf(v.kind, ['plain', 'rich'], base.kind),
    headings: oneOf(v.headings, ['as-typed', 'upper', 'bold'], base.headings),
    headingColon: flag(v.heading_colon, base.headingColon),
    blankLineBetweenSections: flag(v.blank_line_between_sections, base.blankLineBetweenSections),
    keepBoldMarkers: v.bold_markers === 'keep' ? true : v.bold_markers === 'remove' ? false : base.keepBoldMarkers,
    lineEnding: oneOf(v.line_endings, ['lf', 'crlf'], base.lineEnding),
    bullets: oneOf(v.bullets, ['none', '•', '-', '*'], base.bullets),
  };
}

/** The settings from the profile's preferences object. */
export function readSafeCopy(preferences: unknown): SafeCopySettings {
  const stored = typeof preferences === 'object' && preferences !== null ? (preferences as { safe_copy?: unknown }).safe_copy : undefined;
  if (typeof stored !== 'object' || stored === null) return { ...DEFAULT_SAFE_COPY, profiles: [...BUILT_IN_PROFILES] };
  const s = stored as Record<string, unknown>;
  const own = Array.isArray(s.paste_profiles) ? s.paste_profiles.map(readProfile).filter((p): p is PasteProfile => p !== null) : [];
  const profiles: PasteProfile[] = BUILT_IN_PROFILES.map((builtIn) => own.find((p) => p.name === builtIn.name) ?? builtIn);
  for (const profile of own) if (!profiles.some((p) => p.name === profile.name)) profiles.push(profile);
  const active = typeof s.active_paste_profile === 'string' && profiles.some((p) => p.name === s.active_paste_profile) ? s.active_paste_profile : PLAIN_TEXT_NAME;
  return {
    profiles,
    activeProfile: active,
    meaningGuard: flag(s.meaning_guard, true),
    chosen: Array.isArray(s.paste_profiles) || typeof s.active_paste_profile === 'string',
  };
}

export function storedProfile(profile: PasteProfile): StoredPasteProfile {
  return {
    name: profile.name,
    kind: profile.kind,
    headings: profile.headings,
    heading_colon: profile.headingColon,
    blank_line_between_sections: profile.blankLineBetweenSections,
    bold_markers: profile.keepBoldMarkers ? 'keep' : 'remove',
    line_endings: profile.lineEnding,
    bullets: profile.bullets,
  };
}

/** The paste part of the settings as the backend keeps it. */
export function storedPaste(settings: Pick<SafeCopySettings, 'profiles' | 'activeProfile'>): StoredSafeCopy {
  return { paste_profiles: settings.profiles.map(storedProfile), active_paste_profile: settings.activeProfile };
}

/** The active profile, or null while the user has chosen nothing (copy as it always has). */
export function activeProfileOf(settings: SafeCopySettings): PasteProfile | null {
  if (!settings.chosen) return null;
  return settings.profiles.find((p) => p.name === settings.activeProfile) ?? PLAIN_TEXT_PROFILE;
}
