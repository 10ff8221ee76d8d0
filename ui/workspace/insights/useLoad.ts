/**
 * One load of a tab or dialog. Its answer is dropped when the component goes away or its subject
 * (`key`) changes before the answer comes: a late answer never fills a screen it no longer fits.
 * Nothing is retried.
 */
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { failureText } from './insightsFormat';

export type Load<T> = { status: 'loading' } | { status: 'ready'; data: T } | { status: 'error'; error: string };

export const LOADING: Load<never> = { status: 'loading' };

/**
 * Runs `load` for each new `key`; a null key loads nothing and stays loading. A failure reads as
 * the error's own text, else `failure`; with `fixed` it always reads as `failure`.
 */
export function useLoad<T>(key: string | null, load: () => Promise<T>, failure = 'Failed to load', fixed = false): Load<T> {
  const [answer, setAnswer] = useState<{ key: string; load: Load<T> } | null>(null);
  // The newest loader and fallback text, for the effect that runs once per key.
  const latest = useRef({ load, failure, fixed });
  useLayoutEffect(() => {
    latest.current = { load, failure, fixed };
  });

  useEffect(() => {
    if (key === null) return;
    let current = true;
    latest.current.load().then(
      (data) => {
        if (current) setAnswer({ key, load: { status: 'ready', data } });
      },
      (error: unknown) => {
        if (!current) return;
        const { failure: text, fixed: always } = latest.current;
        setAnswer({ key, load: { status: 'error', error: always ? text : failureText(error, text) } });
      },
    );
    return () => {
      current = false;
    };
  }, [key]);

  // An answer for another subject is never shown: until this key's answer comes, it is loading.
  return answer !== null && answer.key === key ? answer.load : LOADING;
}
