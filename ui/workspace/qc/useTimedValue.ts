/** A flag that turns itself off again: the tick after a copy or a paste, a notice on a button. */
import { useCallback, useEffect, useRef, useState } from 'react';

export function useTimedValue<T>(idle: T): [T, (value: T, ms: number) => void] {
  const [value, setValue] = useState<T>(idle);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  const show = useCallback(
    (next: T, ms: number) => {
      if (timer.current !== null) clearTimeout(timer.current);
      setValue(next);
      timer.current = setTimeout(() => {
        timer.current = null;
        setValue(idle);
      }, ms);
    },
    [idle],
  );
  return [value, show];
}
