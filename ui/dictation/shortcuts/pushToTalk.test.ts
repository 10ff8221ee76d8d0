import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHost } from '../../core/host';
import { installMockShell, type MockShell } from '../../core/host/mockHost';
import { handleMicShortcutKey, watchMicShortcut } from './micShortcut';
import { createPushToTalkToggle, listenForPushToTalk, type PushToTalkTarget } from './pushToTalk';
import { MIC_SHORTCUT_KEY } from './shortcutStorage';

function panel(overrides: Partial<PushToTalkTarget> = {}) {
  const log: string[] = [];
  let recording = false;
  const target: PushToTalkTarget = {
    reviewStatus: () => 'idle',
    userId: () => 'user-1',
    isRecording: () => recording,
    correctionText: () => 'Remove the second sentence.',
    stopRecording: async () => {
      log.push('stop');
      recording = false;
    },
    setFullTranscript: (text) => log.push(`seed:${text}`),
    startRecording: async () => {
      log.push('start');
      recording = true;
    },
    ...overrides,
  };
  return { target, log };
}

describe('push-to-talk toggle in the QC panel', () => {
  it('seeds the engine with the correction and starts, then stops on the next press', async () => {
    const { target, log } = panel();
    const toggle = createPushToTalkToggle(target);
    await toggle();
    await toggle();
    expect(log).toEqual(['seed:Remove the second sentence.', 'start', 'stop']);
  });

  it.each([
    ['while the review is editing', { reviewStatus: () => 'editing' }],
    ['while the review is saving', { reviewStatus: () => 'saving' }],
    ['without a signed-in user', { userId: () => null }],
  ])('ignores a press %s', async (_name, overrides) => {
    const { target, log } = panel(overrides);
    await createPushToTalkToggle(target)();
    expect(log).toEqual([]);
  });

  it('drops a press while a toggle is still running', async () => {
    let finishStart: () => void = () => {};
    const { target, log } = panel({
      startRecording: () =>
        new Promise<void>((resolve) => {
          log.push('start');
          finishStart = resolve;
        }),
    });
    const toggle = createPushToTalkToggle(target);
    const first = toggle();
    await toggle();
    finishStart();
    await first;
    expect(log.filter((entry) => entry === 'start')).toHaveLength(1);
  });

  it('logs a failed seed and a failed start, and frees the toggle for the next press', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    let starts = 0;
    const { target } = panel({
      setFullTranscript: () => {
        throw new Error('not initialised');
      },
      startRecording: async () => {
        starts += 1;
        throw new Error('no microphone');
      },
    });
    const toggle = createPushToTalkToggle(target);
    await expect(toggle()).resolves.toBeUndefined();
    await toggle();
    expect(starts).toBe(2);
    expect(error.mock.calls.map((c) => c[0])).toEqual([
      'Failed to sync correction to dictation buffer:',
      'Failed to start recording:',
      'Failed to sync correction to dictation buffer:',
      'Failed to start recording:',
    ]);
  });

  it('ignores a failed stop', async () => {
    const { target } = panel({
      isRecording: () => true,
      stopRecording: () => Promise.reject(new Error('gone')),
    });
    await expect(createPushToTalkToggle(target)()).resolves.toBeUndefined();
  });

  describe('the shell event', () => {
    let shell: MockShell;
    beforeEach(() => {
      shell = installMockShell(() => null);
      setHost(null);
    });
    afterEach(() => {
      shell.uninstall();
      setHost(null);
    });

    it('toggles on each "floater-mic-toggle" until the listener is removed', () => {
      const toggle = vi.fn();
      const stop = listenForPushToTalk(toggle);
      shell.deliver({ kind: 'event', event: 'floater-mic-toggle', payload: null });
      shell.deliver({ kind: 'event', event: 'floater-option-tap', payload: null });
      stop();
      shell.deliver({ kind: 'event', event: 'floater-mic-toggle', payload: null });
      expect(toggle).toHaveBeenCalledTimes(1);
    });
  });
});

describe('mic shortcut in the floating panel', () => {
  const altM = { modifiers: ['ALT'], code: 'KeyM', display: 'Alt + M' };

  it('follows a save in this window and in the other window', () => {
    const seen: string[] = [];
    const stop = watchMicShortcut((shortcut) => seen.push(shortcut.code));
    localStorage.setItem(MIC_SHORTCUT_KEY, JSON.stringify(altM));
    window.dispatchEvent(new Event('mic-shortcut-changed'));
    localStorage.removeItem(MIC_SHORTCUT_KEY);
    window.dispatchEvent(new StorageEvent('storage', { key: MIC_SHORTCUT_KEY }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'auth-storage' }));
    stop();
    window.dispatchEvent(new Event('mic-shortcut-changed'));
    expect(seen).toEqual(['KeyM', 'KeyR']);
  });

  it.each([
    ['a match while active', { code: 'KeyM', altKey: true }, true, true],
    ['a match while collapsed', { code: 'KeyM', altKey: true }, false, false],
    ['an extra modifier', { code: 'KeyM', altKey: true, shiftKey: true }, true, false],
  ])('%s toggles: %s', (_name, init, active, toggles) => {
    const toggle = vi.fn();
    const event = new KeyboardEvent('keydown', { ...init, cancelable: true });
    const handled = handleMicShortcutKey(event, { ...altM, modifiers: ['ALT'] }, active, toggle);
    expect(handled).toBe(toggles);
    expect(toggle).toHaveBeenCalledTimes(toggles ? 1 : 0);
    expect(event.defaultPrevented).toBe(toggles);
  });
});
