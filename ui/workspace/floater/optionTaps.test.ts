import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createOptionTapReader } from './optionTaps';

describe('Option-key taps', () => {
  let now = 0;
  const onDoubleTap = vi.fn();
  const onSingleTap = vi.fn();
  const reader = () => createOptionTapReader({ onDoubleTap, onSingleTap, now: () => now });

  beforeEach(() => {
    vi.useFakeTimers();
    now = 0;
    onDoubleTap.mockReset();
    onSingleTap.mockReset();
  });
  afterEach(() => vi.useRealTimers());

  const tapAt = (r: ReturnType<typeof reader>, at: number) => {
    vi.advanceTimersByTime(at - now);
    now = at;
    return r.tap();
  };

  it('two taps 200 ms apart start dictation and do not stop it', () => {
    const r = reader();
    tapAt(r, 0);
    expect(tapAt(r, 200)).toBe('double');
    vi.advanceTimersByTime(1000);
    expect(onDoubleTap).toHaveBeenCalledTimes(1);
    expect(onSingleTap).not.toHaveBeenCalled();
  });

  it('one tap stops dictation 350 ms later', () => {
    const r = reader();
    expect(tapAt(r, 0)).toBe('pending');
    vi.advanceTimersByTime(349);
    expect(onSingleTap).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onSingleTap).toHaveBeenCalledTimes(1);
  });

  it('a tap repeated within 90 ms counts once', () => {
    const r = reader();
    tapAt(r, 0);
    expect(tapAt(r, 50)).toBe('duplicate');
    vi.advanceTimersByTime(400);
    expect(onSingleTap).toHaveBeenCalledTimes(1);
    expect(onDoubleTap).not.toHaveBeenCalled();
  });

  it('of three taps 200 ms apart, the first two start and the third stops 350 ms later', () => {
    const r = reader();
    tapAt(r, 0);
    tapAt(r, 200);
    expect(tapAt(r, 400)).toBe('pending');
    expect(onDoubleTap).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(350);
    expect(onSingleTap).toHaveBeenCalledTimes(1);
  });

  it('taps further apart than the double-tap window are two single taps', () => {
    const r = reader();
    tapAt(r, 0);
    tapAt(r, 500);
    vi.advanceTimersByTime(400);
    expect(onSingleTap).toHaveBeenCalledTimes(2);
    expect(onDoubleTap).not.toHaveBeenCalled();
  });

  it('a pending single tap is cancelled when the page goes away', () => {
    const r = reader();
    tapAt(r, 0);
    r.dispose();
    vi.advanceTimersByTime(1000);
    expect(onSingleTap).not.toHaveBeenCalled();
  });
});
