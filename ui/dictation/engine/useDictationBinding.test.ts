import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RECOGNIZER_UNAVAILABLE } from './browserRecognizer';
import { FakeVendorSession } from './fakeSpeech';
import { REINITIALIZE_DELAY_MS, ResilientSpeechService } from './ResilientSpeechService';
import { useDictationBinding, type DictationBindingOptions } from './useDictationBinding';

function setup(options: Partial<DictationBindingOptions> = {}) {
  const vendor = new FakeVendorSession();
  const service = new ResilientSpeechService({
    vendor,
    track: () => {},
    dictationLog: () => {},
    createRecognizer: () => {
      throw new Error(RECOGNIZER_UNAVAILABLE);
    },
  });
  const metrics = { firstInterim: vi.fn(), firstFinal: vi.fn() };
  const onRecordingComplete = vi.fn();
  const onTranscriptUpdate = vi.fn();
  const initialProps: DictationBindingOptions = {
    userId: 'user-1',
    service,
    metrics,
    onRecordingComplete,
    onTranscriptUpdate,
    ...options,
  };
  const hook = renderHook((props: DictationBindingOptions) => useDictationBinding(props), { initialProps });
  return { vendor, service, metrics, onRecordingComplete, onTranscriptUpdate, hook };
}

const tick = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ['log', 'info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
});

describe('initialisation', () => {
  it.each([
    { name: 'initialises at once with a user', options: {}, calls: 1 },
    { name: 'waits without a user', options: { userId: '' }, calls: 0 },
    { name: 'waits when told not to', options: { autoInitialize: false }, calls: 0 },
  ])('$name', async ({ options, calls }) => {
    const { vendor, hook } = setup(options);
    await tick(0);
    expect(vendor.calls.filter((c) => c === 'initialize')).toHaveLength(calls);
    expect(hook.result.current.isInitialized).toBe(calls > 0);
  });

  it('initialises once at the first start when not done before', async () => {
    const { vendor, hook } = setup({ autoInitialize: false });
    await act(() => hook.result.current.startRecording());
    await act(() => hook.result.current.initialize());
    expect(vendor.calls.filter((c) => c === 'initialize')).toHaveLength(1);
    expect(hook.result.current.isInitialized).toBe(true);
    expect(hook.result.current.isRecording).toBe(true);
  });
});

describe('the seconds counter', () => {
  it('counts on from where it stood after a warm pause and resume', async () => {
    const { hook } = setup();
    await act(() => hook.result.current.startRecording());
    await tick(3000);
    expect(hook.result.current.duration).toBe(3);

    act(() => void expect(hook.result.current.pauseRecording()).toBe(true));
    expect(hook.result.current.isRecording).toBe(false);
    await tick(5000);
    expect(hook.result.current.duration).toBe(3);

    act(() => void expect(hook.result.current.resumeRecording()).toBe(true));
    expect(hook.result.current.isRecording).toBe(true);
    await tick(2000);
    expect(hook.result.current.duration).toBe(5);

    await act(() => hook.result.current.stopRecording());
    await tick(4000);
    expect(hook.result.current.duration).toBe(5);
  });

  it('starts from zero at the next start', async () => {
    const { hook } = setup();
    await act(() => hook.result.current.startRecording());
    await tick(4000);
    await act(() => hook.result.current.stopRecording());
    await act(() => hook.result.current.startRecording());
    await tick(1000);
    expect(hook.result.current.duration).toBe(1);
  });

  it('stops when a lost connection ends the recording', async () => {
    const { vendor, hook } = setup();
    await act(() => hook.result.current.startRecording());
    await tick(2000);
    act(() => vendor.loseConnection());
    await tick(REINITIALIZE_DELAY_MS);
    expect(hook.result.current.isRecording).toBe(false);
    const after = hook.result.current.duration;
    await tick(5000);
    expect(hook.result.current.duration).toBe(after);
  });
});

describe('start and stop', () => {
  it('shows the recording before the start completes and ignores a second start meanwhile', async () => {
    const { vendor, hook } = setup();
    await tick(0);
    vendor.holdStart = true;
    let first!: Promise<void>;
    act(() => {
      first = hook.result.current.startRecording();
    });
    await tick(0);
    expect(hook.result.current.isRecording).toBe(true);

    await act(() => hook.result.current.startRecording());
    vendor.finishStart();
    await act(() => first);
    expect(vendor.calls.filter((c) => c === 'startRecording')).toHaveLength(1);
  });

  it('hands the final text to the screen at the stop', async () => {
    const { vendor, hook, onRecordingComplete } = setup();
    await act(() => hook.result.current.startRecording());
    act(() => vendor.final('The liver is normal.'));
    act(() => vendor.partial('spleen'));

    let text = '';
    await act(async () => {
      text = await hook.result.current.stopRecording();
    });
    expect(text).toBe('The liver is normal. ');
    expect(onRecordingComplete).toHaveBeenCalledWith('The liver is normal. ');
    expect(hook.result.current).toMatchObject({ isRecording: false, transcript: 'The liver is normal. ', interimTranscript: '' });
  });

  it('shows a running recording in manual typing when every path fails', async () => {
    const { vendor, hook } = setup({ autoInitialize: false });
    vendor.failInitialize = true;
    let start!: Promise<void>;
    act(() => {
      start = hook.result.current.startRecording();
    });
    await tick(REINITIALIZE_DELAY_MS);
    await act(() => start);
    expect(hook.result.current.isRecording).toBe(true);
    expect(hook.result.current.error).toBeNull();
  });
});

describe('transcript notices', () => {
  it('mirrors final and pending text and reports both to the screen', async () => {
    const { vendor, hook, metrics, onTranscriptUpdate } = setup();
    await act(() => hook.result.current.startRecording());

    // An empty partial (the session clearing its pending text while connecting) is no result yet.
    act(() => vendor.partial(''));
    expect(metrics.firstInterim).not.toHaveBeenCalled();

    act(() => vendor.partial('the liver'));
    expect(hook.result.current.interimTranscript).toBe('the liver');
    expect(metrics.firstInterim).toHaveBeenCalledTimes(1);
    expect(onTranscriptUpdate).toHaveBeenLastCalledWith('', 'the liver');

    act(() => vendor.final('The liver is normal.'));
    expect(hook.result.current.transcript).toBe('The liver is normal. ');
    expect(hook.result.current.interimTranscript).toBe('');
    expect(metrics.firstFinal).toHaveBeenCalledTimes(1);
    expect(onTranscriptUpdate).toHaveBeenLastCalledWith('The liver is normal. ', 'the liver');
  });

  it('absorbs a screen callback that throws', async () => {
    const { vendor, hook } = setup({
      onTranscriptUpdate: () => {
        throw new Error('screen bug');
      },
    });
    await act(() => hook.result.current.startRecording());
    act(() => vendor.final('Heart normal.'));
    expect(hook.result.current.transcript).toBe('Heart normal. ');
    expect(console.warn).toHaveBeenCalledWith('Transcript callback error (absorbed):', expect.any(Error));
  });
});

describe('cancel', () => {
  it.each(['cancelRecording', 'reset'] as const)('%s stops without completing and leaves the engine text', async (operation) => {
    const { vendor, service, hook, onRecordingComplete } = setup();
    await act(() => hook.result.current.startRecording());
    act(() => vendor.final('Heart normal.'));
    await tick(2000);

    await act(() => hook.result.current[operation]());

    expect(vendor.recording).toBe(false);
    expect(onRecordingComplete).not.toHaveBeenCalled();
    expect(service.getFullTranscript()).toBe('Heart normal. ');
    expect(hook.result.current).toMatchObject({ isRecording: false, transcript: '', interimTranscript: '', duration: 0 });
  });

  it('releases a paused session', async () => {
    const { vendor, hook } = setup();
    await act(() => hook.result.current.startRecording());
    act(() => void hook.result.current.pauseRecording());
    await act(() => hook.result.current.cancelRecording());
    expect(vendor.calls).toContain('stopRecording');
    expect(hook.result.current.canResume()).toBe(false);
  });
});

describe('leaving the screen', () => {
  it('stops a running recording and removes the subscriptions', async () => {
    const { vendor, service, hook, onTranscriptUpdate } = setup();
    await act(() => hook.result.current.startRecording());
    hook.unmount();
    await tick(0);
    expect(vendor.recording).toBe(false);
    onTranscriptUpdate.mockClear();
    await service.startRecording();
    vendor.final('After.');
    expect(onTranscriptUpdate).not.toHaveBeenCalled();
  });

  it('leaves a paused session to the idle teardown', async () => {
    const { vendor, hook } = setup();
    await act(() => hook.result.current.startRecording());
    act(() => void hook.result.current.pauseRecording());
    hook.unmount();
    await tick(0);
    expect(vendor.calls).not.toContain('stopRecording');
    expect(vendor.canResume()).toBe(true);
  });
});

describe('prewarm', () => {
  it('initialises first and passes on the engine answer', async () => {
    const { vendor, hook } = setup({ autoInitialize: false });
    let armed = false;
    await act(async () => {
      armed = await hook.result.current.prewarm();
    });
    expect(armed).toBe(true);
    expect(vendor.calls).toEqual(expect.arrayContaining(['initialize', 'prewarm']));
  });

  it('answers false when the engine throws', async () => {
    const { service, hook } = setup();
    service.prewarm = () => Promise.reject(new Error('boom'));
    let armed = true;
    await act(async () => {
      armed = await hook.result.current.prewarm();
    });
    expect(armed).toBe(false);
  });
});
