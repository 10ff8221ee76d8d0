/**
 * A preference saved to the profile the moment it is chosen: the new value shows at once, a failed
 * save puts the previous one back, and clicks while a save runs are ignored. The state machine is
 * a plain reducer; `usePreferenceChoice` wires it to timers and the save call.
 */
import { useCallback, useEffect, useLayoutEffect, useReducer, useRef } from 'react';

/** How long the "saved" line stays after a successful save. */
export const SAVED_LINE_MS = 2000;

export interface ChoiceState<T> {
  value: T;
  /** The value to put back when the running save fails; null while no save runs. */
  previous: T | null;
  saving: boolean;
  saved: boolean;
}

export type ChoiceAction<T> =
  | { type: 'chosen'; value: T }
  | { type: 'succeeded' }
  | { type: 'failed' }
  | { type: 'savedLineHidden' }
  /** A value read from the profile; a running save's choice is not overwritten by it. */
  | { type: 'loaded'; value: T };

export const initialChoice = <T>(value: T): ChoiceState<T> => ({ value, previous: null, saving: false, saved: false });

export function choiceReducer<T>(state: ChoiceState<T>, action: ChoiceAction<T>): ChoiceState<T> {
  switch (action.type) {
    case 'chosen':
      return { value: action.value, previous: state.value, saving: true, saved: false };
    case 'succeeded':
      return { ...state, previous: null, saving: false, saved: true };
    case 'failed':
      return { value: state.previous ?? state.value, previous: null, saving: false, saved: false };
    case 'savedLineHidden':
      return { ...state, saved: false };
    case 'loaded':
      return state.saving ? state : { ...state, value: action.value };
  }
}

export interface PreferenceChoice<T> {
  value: T;
  saving: boolean;
  saved: boolean;
  /** Chooses `next` and saves it; does nothing when it is already chosen or a save runs. */
  choose(next: T): void;
}

export interface PreferenceChoiceOptions<T> {
  /** The value the profile holds (read again after each load). */
  stored: T;
  same(a: T, b: T): boolean;
  save(value: T): Promise<void>;
  /** Called with the failure of a save, after the previous value is back. */
  onFailure(error: unknown): void;
}

export function usePreferenceChoice<T>({ stored, same, save, onFailure }: PreferenceChoiceOptions<T>): PreferenceChoice<T> {
  const [state, dispatch] = useReducer(choiceReducer<T>, stored, initialChoice);
  // The reducer's state reaches the screen one render later; two clicks in the same frame must
  // still see the first one's save running.
  const busy = useRef(false);
  const callbacks = useRef({ save, onFailure });
  useLayoutEffect(() => {
    callbacks.current = { save, onFailure };
  });

  useEffect(() => {
    dispatch({ type: 'loaded', value: stored });
  }, [stored]);

  useEffect(() => {
    if (!state.saved) return;
    const timer = setTimeout(() => dispatch({ type: 'savedLineHidden' }), SAVED_LINE_MS);
    return () => clearTimeout(timer);
  }, [state.saved]);

  // A save that ends after the page is gone changes nothing on screen.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const current = state.value;
  const choose = useCallback(
    (next: T) => {
      if (busy.current || same(next, current)) return;
      busy.current = true;
      dispatch({ type: 'chosen', value: next });
      void callbacks.current.save(next).then(
        () => {
          busy.current = false;
          if (mounted.current) dispatch({ type: 'succeeded' });
        },
        (error: unknown) => {
          busy.current = false;
          if (!mounted.current) return;
          dispatch({ type: 'failed' });
          callbacks.current.onFailure(error);
        },
      );
    },
    [current, same],
  );

  return { value: state.value, saving: state.saving, saved: state.saved, choose };
}
