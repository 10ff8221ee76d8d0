/** The texts of the four shortcut cards and the message each shows for a taken combination. */
import type { ShortcutKind } from './shortcuts';

export type ShortcutCardVariant = 'mic' | 'floater' | 'ptt' | 'qcFloater';

export interface ShortcutCardTexts {
  kind: ShortcutKind;
  title: string;
  description: string;
  captureLines: [string, string];
  /** Shown instead of the shell's text when it says the combination is taken. */
  takenMessage?: string;
}

const COMBINATION_LINES: [string, string] = [
  'Press your desired key combination...',
  'Use a modifier key (Cmd/Ctrl, Shift, Alt) + a regular key',
];

export const SHORTCUT_CARDS: Record<ShortcutCardVariant, ShortcutCardTexts> = {
  mic: {
    kind: 'mic',
    title: 'Mic Toggle Shortcut',
    description: 'Set a keyboard shortcut to toggle the microphone on/off in the floater window',
    captureLines: COMBINATION_LINES,
  },
  floater: {
    kind: 'global',
    title: 'Floater Window Shortcut',
    description:
      'Global shortcut to toggle the floating transcription window — works even when the app is in the background',
    captureLines: COMBINATION_LINES,
    takenMessage: 'This shortcut is already in use by another application. Please try a different combination.',
  },
  ptt: {
    kind: 'ptt',
    title: 'Mic Toggle Shortcut',
    description:
      'Press once to start recording, press again to stop — same as clicking the mic button. Works globally, even when PACS is focused. Any key or combo works (single function key, chord, etc.).',
    captureLines: [
      'Press your desired key or combo…',
      'Single key or chord — both work since the shortcut is a toggle (press to start, press again to stop).',
    ],
    takenMessage: 'That key is already in use by another shortcut. Pick a different one.',
  },
  qcFloater: {
    kind: 'global',
    title: 'Floater Window Shortcut',
    description: 'Global shortcut to open / collapse the floater — works even when the app is in the background.',
    captureLines: COMBINATION_LINES,
    takenMessage: 'This shortcut is already in use by another application. Pick a different combo.',
  },
};
