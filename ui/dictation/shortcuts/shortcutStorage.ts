/**
 * The chosen shortcuts in browser storage, shared by both windows. Only valid records count; the
 * default is never stored, so "Reset to Default" removes the key.
 */
import { readStorage, removeStorage } from '../../core/storage';
import { defaultShortcut, parseStoredShortcut, type ShortcutKind, type ShortcutRecord } from './shortcuts';

export const GLOBAL_SHORTCUT_KEY = 'quorix_flow_global_shortcut';
export const MIC_SHORTCUT_KEY = 'quorix_flow_mic_shortcut';
export const PTT_SHORTCUT_KEY = 'quorix_flow_ptt_shortcut';

export const SHORTCUT_KEYS: Record<ShortcutKind, string> = {
  global: GLOBAL_SHORTCUT_KEY,
  mic: MIC_SHORTCUT_KEY,
  ptt: PTT_SHORTCUT_KEY,
};

/** Keys of an earlier release, moved to the current names at start. */
export const OLD_SHORTCUT_KEYS: Record<ShortcutKind, string> = {
  global: 'quorix_voice_global_shortcut',
  mic: 'quorix_voice_mic_shortcut',
  ptt: 'quorix_voice_ptt_shortcut',
};

const SAVE_FAILURE: Record<ShortcutKind, string> = {
  global: 'Failed to save shortcut:',
  mic: 'Failed to save mic shortcut:',
  ptt: 'Failed to save PTT shortcut:',
};

/** Window event dispatched in this window after the mic shortcut was saved or reset. */
export const MIC_SHORTCUT_CHANGED_EVENT = 'mic-shortcut-changed';

const KINDS: ShortcutKind[] = ['global', 'mic', 'ptt'];

/**
 * Moves each old key to its new name: the old value is copied only when the new key has none, and
 * the old key goes either way. Storage failures are ignored.
 */
export function migrateShortcutKeys(storage: Storage | null = safeLocalStorage()): void {
  if (!storage) return;
  for (const kind of KINDS) {
    try {
      const old = storage.getItem(OLD_SHORTCUT_KEYS[kind]);
      if (old !== null && storage.getItem(SHORTCUT_KEYS[kind]) === null) storage.setItem(SHORTCUT_KEYS[kind], old);
    } catch {
      // A refused read or a full store: the old key is still removed below.
    }
    try {
      storage.removeItem(OLD_SHORTCUT_KEYS[kind]);
    } catch {
      // Nothing more can be done about a store that refuses access.
    }
  }
}

/** The stored record of `kind`, or null when the value is missing, no JSON or not a valid record. */
export function readShortcut(kind: ShortcutKind): ShortcutRecord | null {
  const text = readStorage(SHORTCUT_KEYS[kind]);
  if (text === null) return null;
  try {
    return parseStoredShortcut(kind, JSON.parse(text));
  } catch {
    return null;
  }
}

/** The stored record of `kind`, else its default for this platform. */
export function currentShortcut(kind: ShortcutKind, mac?: boolean): ShortcutRecord {
  return readShortcut(kind) ?? defaultShortcut(kind, mac);
}

/** Stores the record as JSON; answers false (and logs) when storage refused it. */
export function writeShortcut(kind: ShortcutKind, record: ShortcutRecord): boolean {
  const { modifiers, code, display } = record;
  try {
    const storage = safeLocalStorage();
    if (!storage) throw new Error('Local storage is not available');
    storage.setItem(SHORTCUT_KEYS[kind], JSON.stringify({ modifiers, code, display }));
    return true;
  } catch (error) {
    console.error(SAVE_FAILURE[kind], error);
    return false;
  }
}

export function removeShortcut(kind: ShortcutKind): void {
  removeStorage(SHORTCUT_KEYS[kind]);
}

function safeLocalStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}
