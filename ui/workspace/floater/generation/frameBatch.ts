/**
 * Stream messages applied at most once per display frame. The shell hands a stream over message
 * by message, and an unpaced stream delivers hundreds of them back to back: applied one by one,
 * each would change the page state and draw the page again before the web view could show a
 * single frame. A message that comes while the page is quiet is applied at once (a paced stream
 * shows each of its steps without delay); the ones that follow it before the next frame are held
 * and applied together at that frame, in the order they came, so a burst draws the page once.
 */
import type { StreamCallbacks } from '../../../services/report';

/** Runs `run` at the next display frame; answers a function that cancels it. */
export type FrameScheduler = (run: () => void) => () => void;

/**
 * The next animation frame, or a short timeout when the web view sends no frames (a hidden
 * window is not drawn, and its stream must still be applied).
 */
export const FRAME_FALLBACK_MS = 100;

export const nextFrame: FrameScheduler = (run) => {
  // A page without display frames at all (no requestAnimationFrame) waits for the timeout alone.
  const frames = typeof requestAnimationFrame === 'function';
  let done = false;
  const stop = () => {
    done = true;
    if (frames) cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
  const once = () => {
    if (done) return;
    stop();
    run();
  };
  const frame = frames ? requestAnimationFrame(once) : 0;
  const timer = setTimeout(once, FRAME_FALLBACK_MS);
  return stop;
};

/**
 * A frame that has not come this long after a message opened the wait is taken as passed: the
 * page was busy, and the messages that queued up meanwhile are applied as they are handed over
 * (the first of them with those held before it), as they would be after a frame.
 */
export const FRAME_OVERDUE_MS = 50;

/** Applies each message at once (tests of the controller's logic, and pages with no frames). */
export const immediately: FrameScheduler = (run) => {
  run();
  return () => {};
};

export interface FrameBatch {
  /** The callbacks to give the stream: applied at once, or with the rest of their burst at the next frame. */
  callbacks: StreamCallbacks;
  /** Applies every held call now, in order (the stream has ended, or its result is needed). */
  flush(): void;
  /** Drops the held calls (the page goes away). */
  dispose(): void;
}

/** Runs a stream callback so that one that throws does not keep the rest of the burst from running. */
function guarded(run: () => unknown): void {
  const report = (error: unknown) => console.error('Failed to handle SSE event:', error);
  try {
    const result = run();
    if (result && typeof (result as PromiseLike<unknown>).then === 'function') {
      (result as PromiseLike<unknown>).then(undefined, report);
    }
  } catch (error) {
    report(error);
  }
}

export function frameBatch(
  target: StreamCallbacks,
  schedule: FrameScheduler,
  now: () => number = () => performance.now(),
): FrameBatch {
  let held: (() => unknown)[] = [];
  /** Set from a message applied at once until the next frame: what comes meanwhile is held. */
  let cancelFrame: (() => void) | null = null;
  let waitingSince = 0;
  let disposed = false;

  function applyHeld(): void {
    // Calls made while the burst is applied (none are expected) join the end of this one.
    while (held.length > 0) {
      const run = held;
      held = [];
      for (const call of run) guarded(call);
    }
  }

  function frame(): void {
    cancelFrame = null;
    applyHeld();
  }

  function flush(): void {
    cancelFrame?.();
    cancelFrame = null;
    applyHeld();
  }

  function take(call: () => unknown): void {
    if (disposed) return;
    if (cancelFrame !== null) {
      if (now() - waitingSince < FRAME_OVERDUE_MS) {
        held.push(call);
        return;
      }
      flush();
    }
    waitingSince = now();
    let ranAlready = false;
    const cancel = schedule(() => {
      ranAlready = true;
      frame();
    });
    // A scheduler that ran at once has no frame left to wait for.
    if (!ranAlready) cancelFrame = cancel;
    guarded(call);
  }

  // Every callback the stream may call goes through `take` with its arguments; ones the target lacks stay absent.
  const callbacks = {} as Record<string, unknown>;
  for (const [name, callback] of Object.entries(target)) {
    if (typeof callback !== 'function') continue;
    callbacks[name] = (...args: unknown[]) => take(() => (callback as (...a: unknown[]) => unknown).apply(target, args));
  }

  return {
    callbacks: callbacks as unknown as StreamCallbacks,
    flush,
    dispose() {
      disposed = true;
      cancelFrame?.();
      cancelFrame = null;
      held = [];
    },
  };
}
