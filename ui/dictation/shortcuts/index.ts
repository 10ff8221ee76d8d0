/**
 * Shortcut settings for screens. The page's start-up imports `shortcutShell` and `shortcutStorage`
 * directly, so that the floating panel's page does not load the card.
 */
export * from './shortcuts';
export * from './shortcutStorage';
export * from './shortcutShell';
export * from './shortcutCards';
export * from './micShortcut';
export * from './pushToTalk';
export { ShortcutCard, SAVED_NOTE_MS, type ShortcutCardProps } from './ShortcutCard';
