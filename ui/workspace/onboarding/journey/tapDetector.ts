/**
 * The sandbox's dictation key: two presses within 400 ms are a double tap (start), and a press not
 * followed by a second one is a single tap (stop), reported 420 ms after it.
 */

export const DOUBLE_TAP_MS = 400;
export const SINGLE_TAP_DELAY_MS = 420;

export interface TapHandlers {
  onDouble(): void;
  onSingle(): void;
}

export interface TapDetector {
  /** One press of the key (auto-repeats are not passed in). */
  press(): void;
  dispose(): void;
}

export function createTapDetector(handlers: TapHandlers, now: () => number = () => Date.now()): TapDetector {
  let firstAt: number | null = null;
  let singleTimer: ReturnType<typeof setTimeout> | null = null;

  const clearSingle = () => {
    if (singleTimer !== null) clearTimeout(singleTimer);
    singleTimer = null;
  };

  return {
    press() {
      const at = now();
      if (firstAt !== null && at - firstAt <= DOUBLE_TAP_MS) {
        clearSingle();
        firstAt = null;
        handlers.onDouble();
        return;
      }
      clearSingle();
      firstAt = at;
      singleTimer = setTimeout(() => {
        singleTimer = null;
        firstAt = null;
        handlers.onSingle();
      }, SINGLE_TAP_DELAY_MS);
    },
    dispose() {
      clearSingle();
      firstAt = null;
    },
  };
}
