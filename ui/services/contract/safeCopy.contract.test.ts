/**
 * The copy settings stored in the user's profile on the real backend: what the settings cards
 * save is what a copy in another window reads back, and a partial change leaves the rest alone.
 */
import { beforeAll, describe, expect, it } from 'vitest';
import { RICH_TEXT_PROFILE } from '../../workspace/report/paste/pasteFormat';
import { activeProfileOf, createSafeCopyStore, safeCopyService } from '../safeCopy';
import { createAccount, useAccount } from './support';

describe('copy settings against the backend', () => {
  beforeAll(async () => {
    await useAccount(await createAccount());
  }, 60_000);

  it('reads the defaults for a new user: nothing chosen, the guard on', async () => {
    const settings = await safeCopyService.load();
    expect(settings).toMatchObject({ activeProfile: 'Plain text', meaningGuard: true, chosen: false });
    expect(activeProfileOf(settings)).toBeNull();
  });

  it('stores profiles, the active one and the guard switch; another store reads them back', async () => {
    const store = createSafeCopyStore(safeCopyService);
    await store.getState().load();
    await store.getState().saveProfile({ ...RICH_TEXT_PROFILE, name: 'RIS', lineEnding: 'crlf', bullets: '-' });
    await store.getState().setActiveProfile('RIS');
    await store.getState().setMeaningGuard(false);

    const other = createSafeCopyStore(safeCopyService);
    const read = await other.getState().load();
    expect(read.profiles.map((p) => p.name)).toEqual(['Plain text', 'Rich text', 'RIS']);
    expect(activeProfileOf(read)).toMatchObject({ name: 'RIS', kind: 'rich', lineEnding: 'crlf', bullets: '-' });
    // Saving the guard switch did not touch the profiles, nor the profiles the switch.
    expect(read.meaningGuard).toBe(false);

    await other.getState().deleteProfile('RIS');
    const after = await safeCopyService.load();
    expect(after.profiles.map((p) => p.name)).toEqual(['Plain text', 'Rich text']);
    expect(after.activeProfile).toBe('Plain text');
    expect(after.meaningGuard).toBe(false);
  });
});
