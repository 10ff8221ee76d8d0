import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHost } from '../../core/host';
import { MockRejection, installMockShell, type MockShell } from '../../core/host/mockHost';
import { handOverStoredPttShortcut, restoreShortcuts } from './shortcutShell';
import {
  currentShortcut,
  migrateShortcutKeys,
  readShortcut,
  removeShortcut,
  writeShortcut,
  GLOBAL_SHORTCUT_KEY,
  MIC_SHORTCUT_KEY,
  PTT_SHORTCUT_KEY,
} from './shortcutStorage';

const store = (key: string, value: unknown) =>
  localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));

const ctrlShiftK = { modifiers: ['CONTROL', 'SHIFT'], code: 'KeyK', display: 'Ctrl + Shift + K' };
const bareF8 = { modifiers: [], code: 'F8', display: 'F8' };

describe('reading and writing', () => {
  it('answers the stored record, and the default when nothing valid is stored', () => {
    store(GLOBAL_SHORTCUT_KEY, ctrlShiftK);
    expect(readShortcut('global')).toEqual(ctrlShiftK);
    expect(readShortcut('mic')).toBeNull();
    expect(currentShortcut('mic', false)).toEqual({ modifiers: ['CONTROL'], code: 'KeyR', display: 'Ctrl + R' });
  });

  it.each([
    ['no JSON', '{modifiers:'],
    ['a record without a key', { modifiers: ['SHIFT'], code: '', display: 'Shift' }],
    ['a bare key', bareF8],
  ])('falls back to the default for %s and leaves the stored value alone', (_name, value) => {
    store(GLOBAL_SHORTCUT_KEY, value);
    expect(readShortcut('global')).toBeNull();
    expect(currentShortcut('global', true)).toEqual({ modifiers: ['SHIFT'], code: 'KeyX', display: '⇧ + X' });
    expect(localStorage.getItem(GLOBAL_SHORTCUT_KEY)).not.toBeNull();
  });

  it('takes a bare key under the push-to-talk key', () => {
    store(PTT_SHORTCUT_KEY, bareF8);
    expect(readShortcut('ptt')).toEqual(bareF8);
  });

  it('writes JSON that reads back, and removes it again', () => {
    expect(writeShortcut('mic', { modifiers: ['ALT'], code: 'KeyM', display: 'Alt + M' })).toBe(true);
    expect(JSON.parse(localStorage.getItem(MIC_SHORTCUT_KEY)!)).toEqual({ modifiers: ['ALT'], code: 'KeyM', display: 'Alt + M' });
    removeShortcut('mic');
    expect(localStorage.getItem(MIC_SHORTCUT_KEY)).toBeNull();
  });

  it.each([
    ['global', 'Failed to save shortcut:'],
    ['mic', 'Failed to save mic shortcut:'],
    ['ptt', 'Failed to save PTT shortcut:'],
  ] as const)('logs a refused %s write as "%s"', (kind, prefix) => {
    const quota = new DOMException('full', 'QuotaExceededError');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw quota;
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(writeShortcut(kind, { modifiers: ['SHIFT'], code: 'KeyQ', display: 'Shift + Q' })).toBe(false);
    expect(log).toHaveBeenCalledWith(prefix, quota);
  });
});

describe('migration of the old keys', () => {
  it.each([
    ['moves an old value when the new key is empty', JSON.stringify(ctrlShiftK), null, JSON.stringify(ctrlShiftK)],
    ['keeps the new value when both exist', JSON.stringify(ctrlShiftK), JSON.stringify(bareF8), JSON.stringify(bareF8)],
    ['leaves an empty new key empty', null, null, null],
  ])('%s', (_name, oldValue, newValue, expected) => {
    if (oldValue !== null) localStorage.setItem('quorix_voice_mic_shortcut', oldValue);
    if (newValue !== null) localStorage.setItem(MIC_SHORTCUT_KEY, newValue);
    migrateShortcutKeys();
    expect(localStorage.getItem(MIC_SHORTCUT_KEY)).toBe(expected);
    expect(localStorage.getItem('quorix_voice_mic_shortcut')).toBeNull();
  });

  it('moves all three keys to their own new names', () => {
    localStorage.setItem('quorix_voice_global_shortcut', 'g');
    localStorage.setItem('quorix_voice_ptt_shortcut', 'p');
    localStorage.setItem('quorix_voice_mic_shortcut', 'm');
    migrateShortcutKeys();
    expect([GLOBAL_SHORTCUT_KEY, PTT_SHORTCUT_KEY, MIC_SHORTCUT_KEY].map((k) => localStorage.getItem(k))).toEqual(['g', 'p', 'm']);
    expect(Object.keys(localStorage).filter((k) => k.startsWith('quorix_voice_'))).toEqual([]);
  });

  it('still removes the old key when copying fails, and never throws', () => {
    localStorage.setItem('quorix_voice_global_shortcut', 'old');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => migrateShortcutKeys()).not.toThrow();
    expect(localStorage.getItem('quorix_voice_global_shortcut')).toBeNull();
  });
});

describe('start-up restore into the shell', () => {
  let shell: MockShell;
  let refuse: Set<string>;

  beforeEach(() => {
    refuse = new Set();
    shell = installMockShell((cmd) => {
      if (refuse.has(cmd)) throw new MockRejection('Failed to register shortcut: BadAccess (already grabbed)');
      return null;
    });
    setHost(null);
  });

  afterEach(() => {
    shell.uninstall();
    setHost(null);
  });

  it('sends the default floating-window shortcut and no push-to-talk key when none is stored', async () => {
    await restoreShortcuts();
    expect(shell.calls).toEqual([{ cmd: 'update_global_shortcut', args: { modifiers: ['SHIFT'], code: 'KeyX' } }]);
  });

  it('sends both stored records, modifiers and code only', async () => {
    store(GLOBAL_SHORTCUT_KEY, ctrlShiftK);
    store(PTT_SHORTCUT_KEY, bareF8);
    await restoreShortcuts();
    expect(shell.calls).toEqual([
      { cmd: 'update_global_shortcut', args: { modifiers: ['CONTROL', 'SHIFT'], code: 'KeyK' } },
      { cmd: 'update_ptt_shortcut', args: { modifiers: [], code: 'F8' } },
    ]);
  });

  it('replaces an unusable stored floating-window record by the default', async () => {
    store(GLOBAL_SHORTCUT_KEY, bareF8);
    await restoreShortcuts();
    expect(shell.calls[0].args).toEqual({ modifiers: ['SHIFT'], code: 'KeyX' });
  });

  it('logs refusals and still hands over the push-to-talk key', async () => {
    store(PTT_SHORTCUT_KEY, bareF8);
    refuse.add('update_global_shortcut').add('update_ptt_shortcut');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(restoreShortcuts()).resolves.toBeUndefined();
    expect(shell.calls.map((c) => c.cmd)).toEqual(['update_global_shortcut', 'update_ptt_shortcut']);
    expect(warn.mock.calls.map((c) => c[0])).toEqual(['Failed to restore global shortcut:', 'Failed to restore PTT shortcut:']);
  });

  it('hands a stored push-to-talk key over again when asked, and nothing when none is stored', async () => {
    await handOverStoredPttShortcut();
    expect(shell.calls).toEqual([]);
    store(PTT_SHORTCUT_KEY, bareF8);
    refuse.add('update_ptt_shortcut');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await handOverStoredPttShortcut();
    expect(shell.calls).toEqual([{ cmd: 'update_ptt_shortcut', args: { modifiers: [], code: 'F8' } }]);
    expect(warn).toHaveBeenCalledTimes(1);
  });
});
