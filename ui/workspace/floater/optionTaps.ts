/**
 * Clean Option-key taps as the panel reads them: a second tap soon after a first is a double tap
 * that starts dictation; a lone tap, once no second one follows, stops it. The shell may deliver
 * one tap twice; a repeat within a few tens of milliseconds counts once.
 */

export const DUPLICATE_TAP_MS = 90;
export const DOUBLE_TAP_MS = 350;

export type TapOutcome = 'duplicate' | 'double' | 'pending';

export interface OptionTapDeps {
  onDoubleTap: () => void;
  onSingleTap: () => void;
  now?: () => number;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface OptionTapReader {
  tap(): TapOutcome;
  dispose(): void;
}

export function createOptionTapReader(deps: OptionTapDeps): OptionTapReader {
  const now = deps.now ?? (() => performance.now());
  const setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = deps.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  let lastTapAt: number | null = null;
  let rememberedAt: number | null = null;
  let pending: unknown = null;

  const cancelPending = () => {
    if (pending !== null) clearTimer(pending);
    pending = null;
  };

  return {
    tap() {
      const at = now();
      if (lastTapAt !== null && at - lastTapAt < DUPLICATE_TAP_MS) return 'duplicate';
      lastTapAt = at;
      if (rememberedAt !== null && at - rememberedAt < DOUBLE_TAP_MS) {
        rememberedAt = null;
        cancelPending();
        deps.onDoubleTap();
        return 'double';
      }
      rememberedAt = at;
      cancelPending();
      pending = setTimer(() => {
        pending = null;
        rememberedAt = null;
        deps.onSingleTap();
      }, DOUBLE_TAP_MS);
      return 'pending';
    },
    dispose: cancelPending,
  };
}
