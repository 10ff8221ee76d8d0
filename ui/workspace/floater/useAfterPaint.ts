/**
 * A condition that turns true only once the page has drawn a frame since it became true. Work that
 * hangs on it (the meaning guard's reading of a whole report when a generation ends) then runs
 * after the frame that shows the finished report, instead of holding that frame back.
 */
import { useEffect, useState } from 'react';
import { nextFrame, type FrameScheduler } from './generation/frameBatch';

/** Runs `run` once the next frame has been drawn; answers a function that cancels it. */
function afterDrawnFrame(schedule: FrameScheduler, run: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  // The frame callback runs before the frame is drawn; a task queued from it runs after.
  const cancel = schedule(() => {
    timer = setTimeout(run, 0);
  });
  return () => {
    cancel();
    if (timer !== null) clearTimeout(timer);
  };
}

export function useAfterPaint(on: boolean, schedule: FrameScheduler = nextFrame): boolean {
  // True from the start: a page that opens with the condition met has nothing on screen to wait for.
  const [painted, setPainted] = useState(on);
  if (!on && painted) setPainted(false);
  useEffect(() => {
    if (!on || painted) return;
    return afterDrawnFrame(schedule, () => setPainted(true));
  }, [on, painted, schedule]);
  return on && painted;
}

/**
 * `value` as of the last frame drawn after it changed: a new value is handed on only once the page
 * has drawn a frame with it, so slow work that depends on the result (the meaning guard reading a
 * swapped-in report) runs after that frame instead of holding it back. Values that follow each
 * other before a frame are handed on once, the latest of them. `initial` is what the first
 * render answers (the value itself unless given): a page that must draw first starts without it.
 */
export function usePaintedValue<T>(value: T, initial: T = value, schedule: FrameScheduler = nextFrame): T {
  const [painted, setPainted] = useState<T>(initial);
  useEffect(() => {
    if (Object.is(painted, value)) return;
    return afterDrawnFrame(schedule, () => setPainted(() => value));
  }, [value, painted, schedule]);
  return painted;
}
