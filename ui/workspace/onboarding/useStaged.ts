/** Timed reveals: each stage turns on after its delay (shrunk when motion is unwanted). */
import { useEffect, useState } from 'react';
import { motionScale } from './journey/motion';

/** How many of `delays` (ms from now) have passed; restarts when `active` turns true. */
export function useStaged(delays: readonly number[], active = true): number {
  const [passed, setPassed] = useState(0);
  const key = delays.join(',');
  useEffect(() => {
    if (!active) return;
    const scale = motionScale();
    const timers = key
      .split(',')
      .map(Number)
      .map((ms, index) => setTimeout(() => setPassed((n) => Math.max(n, index + 1)), ms * scale));
    return () => timers.forEach(clearTimeout);
  }, [key, active]);
  return passed;
}

/** True once `ms` (scaled) have passed since `active` became true. */
export function useAfter(ms: number, active = true): boolean {
  return useStaged([ms], active) > 0;
}
