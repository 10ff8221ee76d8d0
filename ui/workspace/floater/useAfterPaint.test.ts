import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FrameScheduler } from './generation/frameBatch';
import { useAfterPaint } from './useAfterPaint';

/** A scheduler whose frames come when the test says so. */
function manualFrames() {
  let waiting: (() => void)[] = [];
  const schedule: FrameScheduler = (run) => {
    waiting.push(run);
    return () => {
      waiting = waiting.filter((other) => other !== run);
    };
  };
  const frame = () => {
    const run = waiting;
    waiting = [];
    for (const next of run) next();
  };
  return { schedule, frame, pending: () => waiting.length };
}

describe('useAfterPaint', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('turns true only after a frame has been drawn since the condition was met', () => {
    const frames = manualFrames();
    const { result, rerender } = renderHook(({ on }) => useAfterPaint(on, frames.schedule), { initialProps: { on: false } });
    expect(result.current).toBe(false);

    rerender({ on: true });
    expect(result.current).toBe(false);
    // The frame callback runs before the frame is drawn: still false until the task after it.
    act(() => frames.frame());
    expect(result.current).toBe(false);
    act(() => vi.runAllTimers());
    expect(result.current).toBe(true);
  });

  it('is true at once when the condition holds from the start', () => {
    const frames = manualFrames();
    const { result } = renderHook(() => useAfterPaint(true, frames.schedule));
    expect(result.current).toBe(true);
    expect(frames.pending()).toBe(0);
  });

  it('turns false as soon as the condition ends, and waits for a new frame when it returns', () => {
    const frames = manualFrames();
    const { result, rerender } = renderHook(({ on }) => useAfterPaint(on, frames.schedule), { initialProps: { on: true } });
    rerender({ on: false });
    expect(result.current).toBe(false);
    rerender({ on: true });
    expect(result.current).toBe(false);
    act(() => {
      frames.frame();
      vi.runAllTimers();
    });
    expect(result.current).toBe(true);
  });

  it('drops the wait when the condition ends before the frame', () => {
    const frames = manualFrames();
    const { result, rerender } = renderHook(({ on }) => useAfterPaint(on, frames.schedule), { initialProps: { on: false } });
    rerender({ on: true });
    rerender({ on: false });
    expect(frames.pending()).toBe(0);
    act(() => vi.runAllTimers());
    expect(result.current).toBe(false);
  });
});
