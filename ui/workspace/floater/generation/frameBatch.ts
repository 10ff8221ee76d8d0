/**
 * Stream messages applied once per display frame. The shell hands a stream over message by
 * message, and an unpaced stream delivers hundreds of them back to back: applied one by one, each
 * would change the page state and draw the page again before the web view could show a single
 * frame. Held until the next frame, a whole burst changes the state in one go and the page draws
 * once for it, in the order the messages came.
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
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    run();
  };
  const frame = requestAnimationFrame(once);
  const timer = setTimeout(once, FRAME_FALLBACK_MS);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
};

/** Applies each message at once (tests of the controller's logic, and pages with no frames). */
export const immediately: FrameScheduler = (run) => {
  run();
  return () => {};
};

export interface FrameBatch {
  /** The callbacks to give the stream: each call is held until the next frame. */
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

export function frameBatch(target: StreamCallbacks, schedule: FrameScheduler): FrameBatch {
  let held: (() => unknown)[] = [];
  let cancel: (() => void) | null = null;
  let disposed = false;

  function flush(): void {
    cancel?.();
    cancel = null;
    // Calls made while the burst is applied (none are expected) join the end of this one.
    while (held.length > 0) {
      const run = held;
      held = [];
      for (const call of run) guarded(call);
    }
  }

  function hold(call: () => unknown): void {
    if (disposed) return;
    held.push(call);
    if (cancel === null) {
      let ranAlready = false;
      const cancelFrame = schedule(() => {
        ranAlready = true;
        cancel = null;
        flush();
      });
      // A scheduler that ran at once has nothing left to cancel.
      if (!ranAlready) cancel = cancelFrame;
    }
  }

  // Every callback the stream may call is held with its arguments; ones the target lacks stay absent.
  const callbacks = {} as Record<string, unknown>;
  for (const [name, callback] of Object.entries(target)) {
    if (typeof callback !== 'function') continue;
    callbacks[name] = (...args: unknown[]) => hold(() => (callback as (...a: unknown[]) => unknown).apply(target, args));
  }

  return {
    callbacks: callbacks as unknown as StreamCallbacks,
    flush,
    dispose() {
      disposed = true;
      cancel?.();
      cancel = null;
      held = [];
    },
  };
}
