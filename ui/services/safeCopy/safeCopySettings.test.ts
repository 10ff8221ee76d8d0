import { describe, expect, it } from 'vitest';
import { PLAIN_TEXT_PROFILE, RICH_TEXT_PROFILE } from '../../workspace/report/paste/pasteFormat';
import { activeProfileOf, readSafeCopy, storedPaste } from './safeCopySettings';

describe('reading the stored copy settings', () => {
  it.each([
    ['no preferences', undefined],
    ['no safe_copy', { onboarding: {} }],
    ['safe_copy not an object', { safe_copy: 'yes' }],
  ])('%s reads as the defaults, with nothing chosen', (_name, preferences) => {
    const settings = readSafeCopy(preferences);
    expect(settings).toEqual({ profiles: [PLAIN_TEXT_PROFILE, RICH_TEXT_PROFILE], activeProfile: 'Plain text', meaningGuard: true, chosen: false });
    expect(activeProfileOf(settings)).toBeNull();
  });

  it('reads back what it stores', () => {
    const own = { ...RICH_TEXT_PROFILE, name: 'RIS', headings: 'as-typed' as const, keepBoldMarkers: true, lineEnding: 'crlf' as const, bullets: '•' as const };
    const settings = readSafeCopy({ safe_copy: storedPaste({ profiles: [PLAIN_TEXT_PROFILE, RICH_TEXT_PROFILE, own], activeProfile: 'RIS' }) });
    expect(settings.profiles).toEqual([PLAIN_TEXT_PROFILE, RICH_TEXT_PROFILE, own]);
    expect(activeProfileOf(settings)).toEqual(own);
  });

  it('drops unreadable profiles, keeps the built-ins and falls back to "Plain text" for an unknown active name', () => {
    const settings = readSafeCopy({
      safe_copy: {
        paste_profiles: [{ name: '' }, 42, { name: 'Mine', kind: 'fancy', headings: 'shouting', line_endings: 'cr' }],
        active_paste_profile: 'Gone',
        meaning_guard: 'off',
      },
    });
    expect(settings.profiles.map((p) => p.name)).toEqual(['Plain text', 'Rich text', 'Mine']);
    // Unknown option values read as the plain defaults.
    expect(settings.profiles[2]).toEqual({ ...PLAIN_TEXT_PROFILE, name: 'Mine' });
    expect(settings.activeProfile).toBe('Plain text');
    expect(settings.meaningGuard).toBe(true);
    expect(settings.chosen).toBe(true);
  });

  it('reads the guard switch on its own', () => {
    expect(readSafeCopy({ safe_copy: { meaning_guard: false } })).toMatchObject({ meaningGuard: false, chosen: false });
  });
});
