import { describe, expect, it } from 'vitest';
import {
  captureShortcut,
  defaultShortcut,
  formatShortcut,
  isMacPlatform,
  isValidCapture,
  keyLabel,
  matchesShortcut,
  parseStoredShortcut,
  sameShortcut,
  shortcutParts,
  type ModifierName,
  type ShortcutKind,
} from './shortcuts';

const MAC_UA = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15';
const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15';

function key(code: string, flags: Partial<Record<'meta' | 'ctrl' | 'shift' | 'alt', boolean>> = {}) {
  return {
    code,
    metaKey: flags.meta ?? false,
    ctrlKey: flags.ctrl ?? false,
    shiftKey: flags.shift ?? false,
    altKey: flags.alt ?? false,
  };
}

describe('platform', () => {
  it.each([
    ['a Mac user agent in a browser', MAC_UA, undefined, true],
    ['a Linux user agent in a browser', LINUX_UA, undefined, false],
    ['the Linux shell, even with a Mac-like user agent', MAC_UA, 'linux', false],
    ['a macOS shell', LINUX_UA, 'macos', true],
  ])('%s', (_name, ua, shellPlatform, mac) => {
    expect(isMacPlatform(ua, shellPlatform)).toBe(mac);
  });
});

describe('display', () => {
  it.each([
    ['KeyX', 'X'],
    ['Digit7', '7'],
    ['Space', 'Space'],
    ['Escape', 'Esc'],
    ['Backspace', '⌫'],
    ['ArrowLeft', '←'],
    ['BracketRight', ']'],
    ['Quote', "'"],
    ['Backquote', '`'],
    ['Backslash', '\\'],
    ['Equal', '='],
    ['F8', 'F8'],
    ['F12', 'F12'],
    ['Numpad5', 'Numpad5'],
  ])('key %s shows %s', (code, label) => {
    expect(keyLabel(code)).toBe(label);
  });

  it.each<[ModifierName[], string, boolean, string]>([
    [['META', 'CONTROL', 'SHIFT', 'ALT'], 'KeyK', true, '⌘ + ⌃ + ⇧ + ⌥ + K'],
    [['META', 'CONTROL', 'SHIFT', 'ALT'], 'KeyK', false, 'Win + Ctrl + Shift + Alt + K'],
    [[], 'F8', false, 'F8'],
    [['SHIFT'], '', true, '⇧'],
  ])('%j + %s (mac %s) reads "%s"', (modifiers, code, mac, text) => {
    expect(formatShortcut(modifiers, code, mac)).toBe(text);
  });

  it.each<[ShortcutKind, boolean, string[], string]>([
    ['global', true, ['⇧', 'X'], '⇧ + X'],
    ['global', false, ['Shift', 'X'], 'Shift + X'],
    ['mic', true, ['⌘', 'R'], '⌘ + R'],
    ['mic', false, ['Ctrl', 'R'], 'Ctrl + R'],
    ['ptt', true, ['⇧', 'Z'], '⇧ + Z'],
    ['ptt', false, ['Shift', 'Z'], 'Shift + Z'],
  ])('the %s default (mac %s) has the caps %j', (kind, mac, caps, display) => {
    const shortcut = defaultShortcut(kind, mac);
    expect(shortcutParts(shortcut.modifiers, shortcut.code, mac)).toEqual(caps);
    expect(shortcut.display).toBe(display);
  });

  it('uses Control for the mic default off a Mac and Command on one', () => {
    expect(defaultShortcut('mic', false)).toMatchObject({ modifiers: ['CONTROL'], code: 'KeyR' });
    expect(defaultShortcut('mic', true)).toMatchObject({ modifiers: ['META'], code: 'KeyR' });
  });
});

describe('stored records', () => {
  const shiftX = { modifiers: ['SHIFT'], code: 'KeyX', display: 'Shift + X' };
  const bareF8 = { modifiers: [], code: 'F8', display: 'F8' };

  it.each<[string, ShortcutKind, unknown, boolean]>([
    ['a chord for the floating window', 'global', shiftX, true],
    ['a bare key for the floating window', 'global', bareF8, false],
    ['a bare key for the mic', 'mic', bareF8, false],
    ['a bare key for push-to-talk', 'ptt', bareF8, true],
    ['an empty code', 'ptt', { ...shiftX, code: '' }, false],
    ['a display that is no text', 'global', { ...shiftX, display: 42 }, false],
    ['a missing display', 'global', { modifiers: ['SHIFT'], code: 'KeyX' }, false],
    ['an unknown modifier name', 'global', { ...shiftX, modifiers: ['shift'] }, false],
    ['modifiers that are no list', 'global', { ...shiftX, modifiers: 'SHIFT' }, false],
    ['null', 'global', null, false],
    ['a string', 'global', 'Shift+X', false],
  ])('%s (%s) is valid: %s', (_name, kind, value, valid) => {
    const parsed = parseStoredShortcut(kind, value);
    if (valid) expect(parsed).toEqual(value);
    else expect(parsed).toBeNull();
  });
});

describe('capture', () => {
  it.each<[string, ShortcutKind, ReturnType<typeof key>, string[], string, string, boolean]>([
    ['Shift alone', 'global', key('ShiftLeft', { shift: true }), ['SHIFT'], '', 'Shift', false],
    ['Shift+Z', 'global', key('KeyZ', { shift: true }), ['SHIFT'], 'KeyZ', 'Shift + Z', true],
    ['F8 alone for push-to-talk', 'ptt', key('F8'), [], 'F8', 'F8', true],
    ['F8 alone for the floating window', 'global', key('F8'), [], 'F8', 'F8', false],
    ['F8 alone for the mic', 'mic', key('F8'), [], 'F8', 'F8', false],
    ['Ctrl held for push-to-talk', 'ptt', key('ControlRight', { ctrl: true }), ['CONTROL'], '', 'Ctrl', false],
    [
      'every modifier in the fixed order',
      'mic',
      key('Digit1', { alt: true, shift: true, ctrl: true, meta: true }),
      ['META', 'CONTROL', 'SHIFT', 'ALT'],
      'Digit1',
      'Win + Ctrl + Shift + Alt + 1',
      true,
    ],
  ])('%s', (_name, kind, event, modifiers, code, display, complete) => {
    const capture = captureShortcut(event, kind, false);
    expect(capture).toEqual({ modifiers, code, display, complete });
    expect(isValidCapture(kind, capture)).toBe(complete);
  });

  it('refuses a modifier key as the key even in a hand-made capture', () => {
    expect(isValidCapture('ptt', { modifiers: ['SHIFT'], code: 'ShiftLeft' })).toBe(false);
    expect(isValidCapture('global', null)).toBe(false);
  });
});

describe('matching', () => {
  const commandR = { modifiers: ['META'] as ModifierName[], code: 'KeyR' };
  const bareF8 = { modifiers: [] as ModifierName[], code: 'F8' };

  it.each([
    ['exactly ⌘R', key('KeyR', { meta: true }), commandR, true],
    ['⌘⇧R, an extra modifier', key('KeyR', { meta: true, shift: true }), commandR, false],
    ['R without ⌘', key('KeyR'), commandR, false],
    ['⌘T, another key', key('KeyT', { meta: true }), commandR, false],
    ['Ctrl+R for a ⌘R record', key('KeyR', { ctrl: true }), commandR, false],
    ['bare F8', key('F8'), bareF8, true],
    ['Alt+F8 for a bare F8', key('F8', { alt: true }), bareF8, false],
  ])('%s matches: %s', (_name, event, shortcut, matches) => {
    expect(matchesShortcut(event, shortcut)).toBe(matches);
  });

  it('compares records by key and modifier list in order', () => {
    expect(sameShortcut({ modifiers: ['SHIFT'], code: 'KeyX' }, { modifiers: ['SHIFT'], code: 'KeyX' })).toBe(true);
    expect(sameShortcut({ modifiers: ['SHIFT'], code: 'KeyX' }, { modifiers: ['SHIFT', 'ALT'], code: 'KeyX' })).toBe(false);
    expect(sameShortcut({ modifiers: ['SHIFT'], code: 'KeyX' }, { modifiers: ['SHIFT'], code: 'KeyZ' })).toBe(false);
  });
});
