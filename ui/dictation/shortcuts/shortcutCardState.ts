/**
 * The shortcut card's state machine: current record, pending capture, capture mode, the save in
 * flight, the error and the success note. Pure; the card wires it to keys, storage and the shell.
 */
import { isValidCapture, sameShortcut, type ShortcutCapture, type ShortcutKind, type ShortcutRecord } from './shortcuts';

export interface ShortcutCardState {
  current: ShortcutRecord;
  pending: ShortcutCapture | null;
  capturing: boolean;
  /** The shell command in flight, if any: a save or a reset. */
  busy: 'save' | 'reset' | null;
  error: string | null;
  saved: boolean;
}

export type ShortcutCardAction =
  | { type: 'customize' }
  | { type: 'cancel' }
  | { type: 'captured'; capture: ShortcutCapture }
  | { type: 'busy'; operation: 'save' | 'reset' }
  | { type: 'saved'; current: ShortcutRecord }
  | { type: 'failed'; error: string }
  | { type: 'noteHidden' };

export function initialCardState(current: ShortcutRecord): ShortcutCardState {
  return { current, pending: null, capturing: false, busy: null, error: null, saved: false };
}

export function shortcutCardReducer(state: ShortcutCardState, action: ShortcutCardAction): ShortcutCardState {
  switch (action.type) {
    case 'customize':
      return { ...state, capturing: true, pending: null, error: null, saved: false };
    case 'cancel':
      return { ...state, capturing: false, pending: null };
    case 'captured':
      // A complete capture ends capture mode; an incomplete one (only modifiers) keeps it.
      return state.capturing ? { ...state, pending: action.capture, capturing: !action.capture.complete } : state;
    case 'busy':
      return { ...state, busy: action.operation, error: null, saved: false };
    case 'saved':
      return { ...state, current: action.current, pending: null, busy: null, error: null, saved: true };
    case 'failed':
      return { ...state, busy: null, error: action.error };
    case 'noteHidden':
      return { ...state, saved: false };
  }
}

/** What the card shows, derived from its state. */
export function cardView(state: ShortcutCardState, kind: ShortcutKind, defaultRecord: ShortcutRecord) {
  const pendingValid = isValidCapture(kind, state.pending);
  const shown = state.pending && state.pending.display !== '' ? state.pending : state.current;
  return {
    shown,
    highlighted: pendingValid,
    canSave: pendingValid && !state.capturing,
    canReset: !sameShortcut(state.current, defaultRecord),
  };
}
