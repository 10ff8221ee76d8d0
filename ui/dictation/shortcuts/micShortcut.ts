/**
 * The mic shortcut inside the radiologist's floating panel. The panel follows saves made in its
 * own window (the "mic-shortcut-changed" event) and in the main window (the storage event).
 */
import { useEffect, useState } from 'react';
import { matchesShortcut, type ShortcutRecord } from './shortcuts';
import { currentShortcut, MIC_SHORTCUT_CHANGED_EVENT, MIC_SHORTCUT_KEY } from './shortcutStorage';

/** Calls `onChange` with the current mic shortcut whenever it may have changed; returns the remover. */
export function watchMicShortcut(onChange: (shortcut: ShortcutRecord) => void, target: Window = window): () => void {
  const reread = () => onChange(currentShortcut('mic'));
  const onStorage = (event: StorageEvent) => {
    // A cleared store (key null) can have dropped the shortcut too.
    if (event.key === MIC_SHORTCUT_KEY || event.key === null) reread();
  };
  target.addEventListener(MIC_SHORTCUT_CHANGED_EVENT, reread);
  target.addEventListener('storage', onStorage);
  return () => {
    target.removeEventListener(MIC_SHORTCUT_CHANGED_EVENT, reread);
    target.removeEventListener('storage', onStorage);
  };
}

/** Tells this window's listeners that the mic shortcut was saved or reset. */
export function announceMicShortcutChange(target: Window = window): void {
  target.dispatchEvent(new Event(MIC_SHORTCUT_CHANGED_EVENT));
}

/** The mic shortcut, kept current. */
export function useMicShortcut(): ShortcutRecord {
  const [shortcut, setShortcut] = useState(() => currentShortcut('mic'));
  useEffect(() => watchMicShortcut(setShortcut), []);
  return shortcut;
}

/**
 * Handles a key-down for the panel: when `active` (expanded or report mode) and the key matches,
 * the default action is suppressed and `toggle` runs. Answers whether it handled the key.
 */
export function handleMicShortcutKey(
  event: KeyboardEvent,
  shortcut: ShortcutRecord,
  active: boolean,
  toggle: () => void,
): boolean {
  if (!active || !matchesShortcut(event, shortcut)) return false;
  event.preventDefault();
  toggle();
  return true;
}
