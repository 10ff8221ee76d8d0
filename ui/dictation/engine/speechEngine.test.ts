import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createBrowserRecognizer, RECOGNIZER_UNAVAILABLE } from './browserRecognizer';
import { FakeRecognizer, FakeVendorSession } from './fakeSpeech';
import { REINITIALIZE_DELAY_MS } from './ResilientSpeechService';
import { configureSpeechEngine, getSpeechEngine, unavailableVendorSession } from './speechEngine';

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ['log', 'info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  configureSpeechEngine({ createVendorSession: unavailableVendorSession });
  vi.useRealTimers();
});

describe('the window engine', () => {
  it('is one engine for every caller until it is configured again', () => {
    const vendor = new FakeVendorSession();
    configureSpeechEngine({ createVendorSession: () => vendor });
    const first = getSpeechEngine();
    expect(getSpeechEngine()).toBe(first);

    configureSpeechEngine({ createVendorSession: () => new FakeVendorSession() });
    expect(getSpeechEngine()).not.toBe(first);
  });

  it('falls back to manual typing when no vendor session and no recogniser exist', async () => {
    const { service } = getSpeechEngine();
    const states: boolean[] = [];
    service.onStateChange((state) => states.push(state.isRecording));

    const init = service.initialize('user-1');
    await vi.advanceTimersByTimeAsync(REINITIALIZE_DELAY_MS);
    await init;
    await service.startRecording();

    expect(service.isReady()).toBe(true);
    expect(service.manualModeActive).toBe(true);
    expect(states).toEqual([true]);
  });
});

describe('createBrowserRecognizer', () => {
  it.each([['webkitSpeechRecognition'], ['SpeechRecognition']])('builds from %s', (name) => {
    const recognizer = createBrowserRecognizer({ [name]: FakeRecognizer });
    expect(recognizer).toBeInstanceOf(FakeRecognizer);
  });

  it('fails without an interface', () => {
    expect(() => createBrowserRecognizer({})).toThrow(RECOGNIZER_UNAVAILABLE);
  });
});
