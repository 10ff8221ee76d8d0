import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTapDetector } from './tapDetector';

describe('the dictation key taps', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function detector() {
    const seen: string[] = [];
    const taps = createTapDetector({ onDouble: () => seen.push('double'), onSingle: () => seen.push('single') }, () => Date.now());
    return { taps, seen };
  }

  it('reports two presses within 400 ms as one double tap and no single', () => {
    const { taps, seen } = detector();
    taps.press();
    vi.advanceTimersByTime(390);
    taps.press();
    vi.advanceTimersByTime(2000);
    expect(seen).toEqual(['double']);
  });

  it('reports a lone press as a single tap 420 ms later', () => {
    const { taps, seen } = detector();
    taps.press();
    vi.advanceTimersByTime(419);
    expect(seen).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(seen).toEqual(['single']);
  });

  it('takes two presses 500 ms apart as two single taps, never a double', () => {
    const { taps, seen } = detector();
    taps.press();
    vi.advanceTimersByTime(500);
    taps.press();
    vi.advanceTimersByTime(500);
    expect(seen).toEqual(['single', 'single']);
  });

  it('starts afresh after a double tap: a third press is a single', () => {
    const { taps, seen } = detector();
    taps.press();
    vi.advanceTimersByTime(100);
    taps.press();
    vi.advanceTimersByTime(100);
    taps.press();
    vi.advanceTimersByTime(500);
    expect(seen).toEqual(['double', 'single']);
  });

  it('reports nothing after being disposed', () => {
    const { taps, seen } = detector();
    taps.press();
    taps.dispose();
    vi.advanceTimersByTime(1000);
    expect(seen).toEqual([]);
  });
});
