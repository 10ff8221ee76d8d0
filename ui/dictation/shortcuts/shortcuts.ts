/**
 * Keyboard shortcut records: defaults per platform, display texts and key caps, capture from key
 * events, validity and matching. Plain functions; storage and the shell live next door.
 */

export type ModifierName = 'META' | 'CONTROL' | 'SHIFT' | 'ALT';

/** The three shortcuts the user can choose: the floating-window toggle, the panel's mic key, push-to-talk. */
export type ShortcutKind = 'global' | 'mic' | 'ptt';

export interface ShortcutRecord {
  /** Always in the order META, CONTROL, SHIFT, ALT. */
  modifiers: ModifierName[];
  /** The physical key's code as key events report it ("KeyX", "Digit1", "F8"). */
  code: string;
  display: string;
}

/** A capture from one key-down: `code` is empty while only modifier keys are held. */
export interface ShortcutCapture extends ShortcutRecord {
  complete: boolean;
}

export const MODIFIER_ORDER: readonly ModifierName[] = ['META', 'CONTROL', 'SHIFT', 'ALT'];

/** Codes of the modifier keys themselves: never a shortcut's key. */
export const MODIFIER_KEY_CODES: ReadonlySet<string> = new Set([
  'MetaLeft',
  'MetaRight',
  'ControlLeft',
  'ControlRight',
  'ShiftLeft',
  'ShiftRight',
  'AltLeft',
  'AltRight',
]);

/**
 * Whether the page runs on a Mac. The desktop shell names its platform on the window, which is
 * the reliable answer (a web view's user-agent text may claim a Mac for site compatibility); a
 * plain browser falls back to "mac" in the user-agent text.
 */
export function isMacPlatform(
  userAgent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent,
  shellPlatform: string | undefined = typeof window === 'undefined' ? undefined : window.__qfShell?.platform,
): boolean {
  if (typeof shellPlatform === 'string' && shellPlatform !== '') {
    const platform = shellPlatform.toLowerCase();
    return platform.includes('mac') || platform === 'darwin';
  }
  return userAgent.toLowerCase().includes('mac');
}

const MAC_SYMBOLS: Record<ModifierName, string> = { META: '⌘', CONTROL: '⌃', SHIFT: '⇧', ALT: '⌥' };
const OTHER_SYMBOLS: Record<ModifierName, string> = { META: 'Win', CONTROL: 'Ctrl', SHIFT: 'Shift', ALT: 'Alt' };

const KEY_LABELS: Record<string, string> = {
  Space: 'Space',
  Enter: 'Enter',
  Escape: 'Esc',
  Backspace: '⌫',
  Tab: 'Tab',
  ArrowUp: '↑',
  ArrowDown: '↓',
  ArrowLeft: '←',
  ArrowRight: '→',
  BracketLeft: '[',
  BracketRight: ']',
  Semicolon: ';',
  Quote: "'",
  Backquote: '`',
  Backslash: '\\',
  Comma: ',',
  Period: '.',
  Slash: '/',
  Minus: '-',
  Equal: '=',
};

export function modifierSymbol(modifier: ModifierName, mac: boolean): string {
  return (mac ? MAC_SYMBOLS : OTHER_SYMBOLS)[modifier];
}

/** "KeyX" shows "X", "Digit1" shows "1", named keys their label; F-keys and unknown codes as they are. */
export function keyLabel(code: string): string {
  if (code.startsWith('Key') && code.length > 3) return code.slice(3);
  if (code.startsWith('Digit') && code.length > 5) return code.slice(5);
  return KEY_LABELS[code] ?? code;
}

/** The key caps: one part per modifier, then the key when there is one. */
export function shortcutParts(modifiers: readonly ModifierName[], code: string, mac: boolean): string[] {
  const parts = modifiers.map((modifier) => modifierSymbol(modifier, mac));
  if (code !== '') parts.push(keyLabel(code));
  return parts;
}

export function formatShortcut(modifiers: readonly ModifierName[], code: string, mac: boolean): string {
  return shortcutParts(modifiers, code, mac).join(' + ');
}

function record(modifiers: ModifierName[], code: string, mac: boolean): ShortcutRecord {
  return { modifiers, code, display: formatShortcut(modifiers, code, mac) };
}

/**
 * The defaults: Shift+X opens the floating window and Shift+Z is push-to-talk everywhere; the
 * panel's mic key is ⌘R on a Mac and Ctrl+R elsewhere (Linux and Windows).
 */
export function defaultShortcut(kind: ShortcutKind, mac: boolean = isMacPlatform()): ShortcutRecord {
  switch (kind) {
    case 'global':
      return record(['SHIFT'], 'KeyX', mac);
    case 'ptt':
      return record(['SHIFT'], 'KeyZ', mac);
    case 'mic':
      return mac ? record(['META'], 'KeyR', mac) : record(['CONTROL'], 'KeyR', mac);
  }
}

/** Push-to-talk may be a bare key (a toggle needs no chord); the other two need a modifier. */
export function needsModifier(kind: ShortcutKind): boolean {
  return kind !== 'ptt';
}

function isModifierName(value: unknown): value is ModifierName {
  return typeof value === 'string' && (MODIFIER_ORDER as readonly string[]).includes(value);
}

/**
 * A stored value as a record of `kind`, or null when it is not one: modifiers must be known names
 * (the shell refuses any other), the code must be present and the display must be text.
 */
export function parseStoredShortcut(kind: ShortcutKind, value: unknown): ShortcutRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const { modifiers, code, display } = value as Record<string, unknown>;
  if (!Array.isArray(modifiers) || !modifiers.every(isModifierName)) return null;
  if (typeof code !== 'string' || code === '' || typeof display !== 'string') return null;
  if (needsModifier(kind) && modifiers.length === 0) return null;
  return { modifiers: [...modifiers], code, display };
}

/** The modifier part of a key event, in the fixed order. */
export function eventModifiers(event: Pick<KeyboardEvent, 'metaKey' | 'ctrlKey' | 'shiftKey' | 'altKey'>): ModifierName[] {
  const flags: Record<ModifierName, boolean> = {
    META: event.metaKey,
    CONTROL: event.ctrlKey,
    SHIFT: event.shiftKey,
    ALT: event.altKey,
  };
  return MODIFIER_ORDER.filter((modifier) => flags[modifier]);
}

type KeyLike = Pick<KeyboardEvent, 'code' | 'metaKey' | 'ctrlKey' | 'shiftKey' | 'altKey'>;

export function captureShortcut(event: KeyLike, kind: ShortcutKind, mac: boolean = isMacPlatform()): ShortcutCapture {
  const modifiers = eventModifiers(event);
  const code = MODIFIER_KEY_CODES.has(event.code) ? '' : event.code;
  const hasKey = code !== '';
  const complete = needsModifier(kind) ? hasKey && modifiers.length > 0 : hasKey;
  return { modifiers, code, display: formatShortcut(modifiers, code, mac), complete };
}

/** Whether a capture may be saved as a shortcut of `kind`. */
export function isValidCapture(kind: ShortcutKind, capture: Pick<ShortcutRecord, 'modifiers' | 'code'> | null): boolean {
  if (!capture || capture.code === '' || MODIFIER_KEY_CODES.has(capture.code)) return false;
  return !needsModifier(kind) || capture.modifiers.length > 0;
}

/** Same key and the same modifier list (same names in the same order). */
export function sameShortcut(
  a: Pick<ShortcutRecord, 'modifiers' | 'code'>,
  b: Pick<ShortcutRecord, 'modifiers' | 'code'>,
): boolean {
  return a.code === b.code && a.modifiers.length === b.modifiers.length && a.modifiers.every((m, i) => m === b.modifiers[i]);
}

/** A key-down matches when the codes are equal and each modifier flag is set exactly when listed. */
export function matchesShortcut(event: KeyLike, shortcut: Pick<ShortcutRecord, 'modifiers' | 'code'>): boolean {
  if (event.code !== shortcut.code) return false;
  const held = eventModifiers(event);
  return MODIFIER_ORDER.every((modifier) => held.includes(modifier) === shortcut.modifiers.includes(modifier));
}
