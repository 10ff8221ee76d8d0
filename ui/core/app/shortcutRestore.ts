/** Hands the stored global hot keys to the shell once per page load. */
import { invoke } from '../host';
import { readStorage } from '../storage';

export const GLOBAL_SHORTCUT_KEY = 'quorix_flow_global_shortcut';
export const PTT_SHORTCUT_KEY = 'quorix_flow_ptt_shortcut';

const MODIFIERS = ['META', 'CONTROL', 'SHIFT', 'ALT'];

export interface ShortcutRecord {
  modifiers: string[];
  code: string;
  display?: string;
}

export const DEFAULT_GLOBAL_SHORTCUT: ShortcutRecord = { modifiers: ['SHIFT'], code: 'KeyX', display: 'Shift+X' };

/** A stored record, or null when absent or unusable; the open-panel key needs a modifier. */
export function readShortcut(key: string, needsModifier: boolean): ShortcutRecord | null {
  const text = readStorage(key);
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<ShortcutRecord>;
    if (!Array.isArray(value.modifiers) || typeof value.code !== 'string' || value.code === '') return null;
    if (!value.modifiers.every((m) => MODIFIERS.includes(m))) return null;
    if (needsModifier && value.modifiers.length === 0) return null;
    return { modifiers: value.modifiers, code: value.code, display: value.display };
  } catch {
    return null;
  }
}

export async function restoreShortcuts(): Promise<void> {
  const global = readShortcut(GLOBAL_SHORTCUT_KEY, true) ?? DEFAULT_GLOBAL_SHORTCUT;
  try {
    await invoke('update_global_shortcut', { modifiers: global.modifiers, code: global.code });
  } catch (error) {
    console.warn('Failed to restore global shortcut:', error);
  }
  const ptt = readShortcut(PTT_SHORTCUT_KEY, false);
  if (!ptt) return;
  try {
    await invoke('update_ptt_shortcut', { modifiers: ptt.modifiers, code: ptt.code });
  } catch (error) {
    console.warn('Failed to restore PTT shortcut:', error);
  }
}
