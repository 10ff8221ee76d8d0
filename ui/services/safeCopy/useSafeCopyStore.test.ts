import { describe, expect, it, vi } from 'vitest';
import { PLAIN_TEXT_PROFILE, RICH_TEXT_PROFILE } from '../../workspace/report/paste/pasteFormat';
import { readSafeCopy, type StoredSafeCopy } from './safeCopySettings';
import { createSafeCopyStore, profileNameProblem } from './useSafeCopyStore';

/** A service over one stored object, merged by key as the backend does. */
function fakeService(initial: StoredSafeCopy = {}) {
  let stored: StoredSafeCopy = { ...initial };
  return {
    stored: () => stored,
    load: vi.fn(async () => readSafeCopy({ safe_copy: stored })),
    save: vi.fn(async (changes: StoredSafeCopy) => {
      stored = { ...stored, ...changes };
      return readSafeCopy({ safe_copy: stored });
    }),
  };
}

describe('useSafeCopyStore', () => {
  it('adds, renames and deletes a profile; the active one follows a rename and falls back on delete', async () => {
    const service = fakeService();
    const store = createSafeCopyStore(service);
    await store.getState().saveProfile({ ...PLAIN_TEXT_PROFILE, name: ' RIS ' });
    await store.getState().setActiveProfile('RIS');
    await store.getState().saveProfile({ ...PLAIN_TEXT_PROFILE, name: 'PowerScribe', lineEnding: 'crlf' }, 'RIS');
    expect(store.getState().settings.activeProfile).toBe('PowerScribe');
    expect(service.stored().paste_profiles?.map((p) => p.name)).toEqual(['Plain text', 'Rich text', 'PowerScribe']);
    await store.getState().deleteProfile('PowerScribe');
    expect(store.getState().settings).toMatchObject({ activeProfile: 'Plain text' });
    expect(store.getState().settings.profiles).toHaveLength(2);
  });

  it('keeps the built-in profiles: no delete, no rename; their options can change', async () => {
    const service = fakeService();
    const store = createSafeCopyStore(service);
    await store.getState().deleteProfile('Rich text');
    expect(service.save).not.toHaveBeenCalled();
    await expect(store.getState().saveProfile({ ...RICH_TEXT_PROFILE, name: 'Fancy' }, 'Rich text')).rejects.toThrow('keep their names');
    await store.getState().saveProfile({ ...RICH_TEXT_PROFILE, bullets: '-' }, 'Rich text');
    expect(store.getState().settings.profiles[1]).toEqual({ ...RICH_TEXT_PROFILE, bullets: '-' });
  });

  it.each([
    ['', 'Give the profile a name'],
    ['plain TEXT', 'A profile with this name exists'],
    ['x'.repeat(41), 'At most 40 characters'],
    ['Mine', null],
  ])('name %j: %s', (name, problem) => {
    expect(profileNameProblem(name, [PLAIN_TEXT_PROFILE, RICH_TEXT_PROFILE])).toBe(problem);
  });

  it('keeps the settings it holds when loading fails, and reports the error', async () => {
    const service = fakeService({ meaning_guard: false });
    const store = createSafeCopyStore(service);
    await store.getState().load();
    service.load.mockRejectedValueOnce(new Error('backend down'));
    const settings = await store.getState().load();
    expect(settings.meaningGuard).toBe(false);
    expect(store.getState().error).toBe('backend down');
  });

  it('a copy uses the settings held when reading them again takes too long', async () => {
    vi.useFakeTimers();
    const service = fakeService({ meaning_guard: false });
    const store = createSafeCopyStore(service);
    await store.getState().load();
    service.load.mockReturnValueOnce(new Promise(() => {}));
    const pending = store.getState().forCopy(1500);
    await vi.advanceTimersByTimeAsync(1500);
    await expect(pending).resolves.toMatchObject({ meaningGuard: false });
    vi.useRealTimers();
  });

  it('a failed save leaves the settings and names the error', async () => {
    const service = fakeService();
    const store = createSafeCopyStore(service);
    service.save.mockRejectedValueOnce(new Error('422'));
    await expect(store.getState().setMeaningGuard(false)).rejects.toThrow('422');
    expect(store.getState()).toMatchObject({ error: '422', isLoading: false });
    expect(store.getState().settings.meaningGuard).toBe(true);
  });
});
