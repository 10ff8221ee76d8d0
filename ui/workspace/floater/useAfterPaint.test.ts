import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FrameScheduler } from './generation/frameBatch';
import { useAfterPaint, usePaintedValue } from './useAfterPaint';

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

describe('usePaintedValue', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const drawFrame = (frames: ReturnType<typeof manualFrames>) =>
    act(() => {
      frames.frame();
      vi.runAllTimers();
    });

  it.each([
    ['starts with the value itself', undefined, 'first', 0],
    ['starts with the value given for the first render, and takes the value after a frame', '', '', 1],
  ])('%s', (_name, initial, firstAnswer, framesWaiting) => {
    const frames = manualFrames();
    const { result } = renderHook(() => usePaintedValue('first', initial, frames.schedule));
    expect(result.current).toBe(firstAnswer);
    expect(frames.pending()).toBe(framesWaiting);
    drawFrame(frames);
    expect(result.current).toBe('first');
    expect(frames.pending()).toBe(0);
  });

  it('hands a change on only after a frame, and the latest of several changes before it', () => {
    const frames = manualFrames();
    const { result, rerender } = renderHook(({ value }) => usePaintedValue(value, value, frames.schedule), { initialProps: { value: 'a' } });
    rerender({ value: 'b' });
    rerender({ value: 'c' });
    expect(result.current).toBe('a');
    // The frame callback runs before the frame is drawn: the value follows in the task after it.
    act(() => frames.frame());
    expect(result.current).toBe('a');
    act(() => vi.runAllTimers());
    expect(result.current).toBe('c');
    expect(frames.pending()).toBe(0);
  });

  it('forgets a waiting change when it is taken back before the frame, and when the page goes', () => {
    const frames = manualFrames();
    const { result, rerender, unmount } = renderHook(({ value }) => usePaintedValue(value, value, frames.schedule), { initialProps: { value: 'a' } });
    rerender({ value: 'b' });
    rerender({ value: 'a' });
    expect(frames.pending()).toBe(0);
    expect(result.current).toBe('a');
    rerender({ value: 'b' });
    unmount();
    expect(frames.pending()).toBe(0);
  });
});
