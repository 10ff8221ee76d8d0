import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StreamCallbacks } from '../../../services/report';
import { FRAME_FALLBACK_MS, FRAME_OVERDUE_MS, frameBatch, nextFrame, type FrameScheduler } from './frameBatch';
import { useFloaterStore } from '../floaterState';
import { harnessPerTest } from './testHarness';

/** Frames that come only when the test says so. */
function manualFrames() {
  let pending: (() => void)[] = [];
  const schedule: FrameScheduler = vi.fn((run: () => void) => {
    pending.push(run);
    return () => {
      pending = pending.filter((p) => p !== run);
    };
  });
  return {
    schedule,
    get waiting() {
      return pending.length;
    },
    frame() {
      const run = pending;
      pending = [];
      run.forEach((r) => r());
    },
  };
}

function recorder() {
  const calls: string[] = [];
  const callbacks: StreamCallbacks = {
    onReportId: (id) => calls.push(`id ${id}`),
    onNodeComplete: (node) => calls.push(`node ${node}`),
    onObservationLine: (data) => calls.push(`line ${data.content}`),
    onInterrupt: () => calls.push('interrupt'),
    onDone: () => calls.push('done'),
    onError: (message) => calls.push(`error ${message}`),
  };
  return { calls, callbacks };
}

describe('frameBatch', () => {
  it('applies a message that comes while quiet at once, holds the rest of its burst until the next frame, in order', () => {
    const frames = manualFrames();
    const { calls, callbacks } = recorder();
    const batch = frameBatch(callbacks, frames.schedule);
    batch.callbacks.onReportId(7);
    batch.callbacks.onObservationLine?.({ content: 'one' });
    batch.callbacks.onObservationLine?.({ content: 'two' });
    expect(calls).toEqual(['id 7']);
    expect(frames.schedule).toHaveBeenCalledTimes(1);
    frames.frame();
    expect(calls).toEqual(['id 7', 'line one', 'line two']);
    // After the frame the page is quiet again: the next message is applied at once.
    batch.callbacks.onDone({});
    expect(calls).toEqual(['id 7', 'line one', 'line two', 'done']);
    expect(frames.schedule).toHaveBeenCalledTimes(2);
  });

  it('takes a frame that is overdue as passed: what was held and the new message are applied, and a new wait begins', () => {
    const frames = manualFrames();
    const { calls, callbacks } = recorder();
    let clock = 0;
    const batch = frameBatch(callbacks, frames.schedule, () => clock);
    batch.callbacks.onReportId(1);
    clock = FRAME_OVERDUE_MS - 1;
    batch.callbacks.onObservationLine?.({ content: 'held' });
    expect(calls).toEqual(['id 1']);
    clock = FRAME_OVERDUE_MS + 20;
    batch.callbacks.onObservationLine?.({ content: 'after a busy stretch' });
    batch.callbacks.onObservationLine?.({ content: 'same burst' });
    expect(calls).toEqual(['id 1', 'line held', 'line after a busy stretch']);
    frames.frame();
    expect(calls).toEqual(['id 1', 'line held', 'line after a busy stretch', 'line same burst']);
  });

  it('applies what is held at once on flush, and the cancelled frame then finds nothing', () => {
    const frames = manualFrames();
    const { calls, callbacks } = recorder();
    const batch = frameBatch(callbacks, frames.schedule);
    batch.callbacks.onReportId(1);
    batch.callbacks.onNodeComplete('extractor', {});
    batch.callbacks.onDone({});
    batch.flush();
    expect(calls).toEqual(['id 1', 'node extractor', 'done']);
    expect(frames.waiting).toBe(0);
  });

  it('keeps applying the burst when one callback throws', () => {
    const frames = manualFrames();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { calls, callbacks } = recorder();
    callbacks.onNodeComplete = () => {
      throw new Error('boom');
    };
    const batch = frameBatch(callbacks, frames.schedule);
    batch.callbacks.onReportId(1);
    batch.callbacks.onNodeComplete('extractor', {});
    batch.callbacks.onDone({});
    frames.frame();
    expect(calls).toEqual(['id 1', 'done']);
    expect(error).toHaveBeenCalledWith('Failed to handle SSE event:', expect.any(Error));
    error.mockRestore();
  });

  it('drops held messages once disposed and takes no more', () => {
    const frames = manualFrames();
    const { calls, callbacks } = recorder();
    const batch = frameBatch(callbacks, frames.schedule);
    batch.callbacks.onReportId(1);
    batch.callbacks.onReportId(2);
    batch.dispose();
    frames.frame();
    batch.callbacks.onReportId(3);
    batch.flush();
    expect(calls).toEqual(['id 1']);
  });

  it('gives the stream only the callbacks the target has', () => {
    const { callbacks } = recorder();
    const batch = frameBatch(callbacks, manualFrames().schedule);
    expect(batch.callbacks.onObservationLine).toBeTypeOf('function');
    expect(batch.callbacks.onImpressionAdvice).toBeUndefined();
  });
});

describe('nextFrame', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] }));
  afterEach(() => vi.useRealTimers());

  it('runs once, at the animation frame', () => {
    const run = vi.fn();
    nextFrame(run);
    vi.advanceTimersToNextFrame();
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(FRAME_FALLBACK_MS * 2);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('runs after the fallback time when no frame comes, and not at all once cancelled', () => {
    const raf = vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 1);
    const run = vi.fn();
    nextFrame(run);
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    expect(run).toHaveBeenCalledTimes(1);
    const cancelled = vi.fn();
    nextFrame(cancelled)();
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    expect(cancelled).not.toHaveBeenCalled();
    raf.mockRestore();
  });

  it('waits for the fallback time alone where the page has no animation frames', () => {
    vi.stubGlobal('requestAnimationFrame', undefined);
    vi.stubGlobal('cancelAnimationFrame', undefined);
    try {
      const run = vi.fn();
      const cancel = nextFrame(run);
      vi.advanceTimersByTime(FRAME_FALLBACK_MS - 1);
      expect(run).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(run).toHaveBeenCalledTimes(1);
      cancel();
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('a generation whose stream arrives in one burst', () => {
  let frames: ReturnType<typeof manualFrames>;
  const harness = harnessPerTest(() => {
    frames = manualFrames();
    return { scheduleFrame: frames.schedule };
  });

  it('applies the first message at once and the rest of the burst at the next frame, in order', async () => {
    const h = harness();
    h.set({ transcript: 'CT head, no bleed' });
    const generating = h.generation.generate();
    await vi.waitFor(() => expect(h.reports.streams).toHaveLength(1));
    const stream = h.reports.last('generateReportStream');
    const notified = vi.fn();
    const unsubscribe = useFloaterStore.subscribe(notified);
    // The first message finds the page quiet; the rest of the burst waits for the frame.
    stream.send('report_id', { report_id: 5 });
    expect(h.state().currentReport?.report_id).toBe(5);
    stream.node('extractor', { patient_metadata: { age: 40, gender: 'male' }, template: { mod_study_name: 'CT Head' } });
    stream.send('report_shell', { prose: 'CT HEAD' });
    for (const content of ['No bleed.', 'No mass.', 'Normal ventricles.']) stream.send('observation_line', { content });
    expect(notified).toHaveBeenCalledTimes(1);
    expect(h.state().currentReport?.template).toBeUndefined();
    expect(h.state().reportText).toBe('');

    frames.frame();
    unsubscribe();
    expect(h.state().currentReport).toMatchObject({ report_id: 5, template: { mod_study_name: 'CT Head' } });
    expect(h.state().reportText).toContain('CT HEAD');
    expect(notified).toHaveBeenCalled();

    // The stream's end is applied before the generation reports itself finished.
    stream.node('format_and_store', { restructure_report: 'CT HEAD\n\nNo bleed.' });
    stream.send('done', { report_id: 5 });
    await generating;
    expect(h.state().generating).toBe(false);
    expect(h.state().generatedText).toBe('CT HEAD\n\nNo bleed.');
  });
});
