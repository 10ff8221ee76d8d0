import { afterEach, describe, expect, it, vi } from 'vitest';
import { setHost } from '../../core/host';
import { MockRejection, installMockShell } from '../../core/host/mockHost';
import {
  checkMicrophone,
  microphoneSettingsInstructions,
  openMicrophoneSettings,
  platformOf,
  requestMicrophone,
  type PermissionEnvironment,
  type SettingsPlatform,
} from './permissionChecks';
import {
  ACCESSIBILITY_REQUESTED_KEY,
  AccessibilityPermissionMonitor,
  MICROPHONE_REQUESTED_KEY,
  MicrophonePermissionMonitor,
} from './permissionMonitors';

/** A named capture failure, as the web view reports it. */
const failure = (name: string, message = name) => Object.assign(new Error(message), { name });

interface FakeOptions {
  inShell?: boolean;
  /** Answers per command; an Error rejects. */
  shell?: Record<string, unknown>;
  /** The Permissions interface's state, an Error to throw from the query, or null for no interface. */
  permissions?: string | Error | null;
  /** What opening the microphone does: succeed, or fail with this. */
  capture?: 'ok' | Error;
  platform?: SettingsPlatform;
}

function fakeEnvironment(options: FakeOptions = {}) {
  const commands: string[] = [];
  const alerts: string[] = [];
  let opened = 0;
  let stopped = 0;
  const env: PermissionEnvironment = {
    inShell: () => options.inShell ?? false,
    invoke: async <T,>(cmd: string) => {
      commands.push(cmd);
      const answer = options.shell?.[cmd];
      if (answer instanceof Error) throw answer;
      return answer as T;
    },
    permissions: () => {
      const state = options.permissions ?? null;
      if (state === null) return null;
      return {
        query: async () => {
          if (state instanceof Error) throw state;
          return { state } as PermissionStatus;
        },
      };
    },
    openMicrophone: async () => {
      opened += 1;
      const capture = options.capture ?? 'ok';
      if (capture instanceof Error) throw capture;
      const track = { stop: () => (stopped += 1) };
      return { getTracks: () => [track, track] } as unknown as MediaStream;
    },
    platform: () => options.platform ?? 'other',
    alert: (text) => alerts.push(text),
  };
  return { env, commands, alerts, opened: () => opened, stopped: () => stopped };
}

const shellStatus = (status: string, can_request: boolean, message: string) => ({ status, can_request, message });
const quiet = () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
};

describe('microphone check', () => {
  it.each<[string, FakeOptions, string, boolean, string]>([
    [
      'the shell answer, copied one to one',
      { inShell: true, shell: { check_microphone_permission: shellStatus('prompt', true, 'Microphone permission not yet requested') }, capture: failure('NotAllowedError') },
      'prompt', true, 'Microphone permission not yet requested',
    ],
    [
      'the Permissions interface when the shell command fails',
      { inShell: true, shell: { check_microphone_permission: new Error('boom') }, permissions: 'granted' },
      'granted', false, 'Microphone access granted',
    ],
    [
      'the browser checks when the shell answers no status record',
      { inShell: true, shell: { check_microphone_permission: { status: 'maybe' } }, permissions: 'denied' },
      'denied', false, 'Microphone access denied. Please enable it in system settings.',
    ],
    ['a "prompt" state, without the full stop', { permissions: 'prompt' }, 'prompt', true, 'Microphone permission not yet requested'],
    ['a state the interface does not define', { permissions: 'limited' }, 'unknown', false, 'Microphone permission status unknown'],
    ['the capture test when the query throws', { permissions: new TypeError('microphone is no permission name') }, 'granted', false, 'Microphone access granted'],
    [
      'a capture refused as PermissionDeniedError after a failed shell command',
      { inShell: true, shell: { check_microphone_permission: new Error('gone') }, capture: failure('PermissionDeniedError') },
      'denied', false, 'Microphone access denied. Please enable it in system settings.',
    ],
    ['a capture refused as NotAllowedError', { capture: failure('NotAllowedError') }, 'denied', false, 'Microphone access denied. Please enable it in system settings.'],
    ['no capture device', { capture: failure('NotFoundError') }, 'unknown', false, 'No microphone found on this device.'],
    ['any other capture failure, with the full stop', { capture: failure('AbortError') }, 'prompt', true, 'Microphone permission not yet requested.'],
  ])('uses %s', async (_name, options, status, canRequest, message) => {
    quiet();
    const fake = fakeEnvironment(options);
    expect(await checkMicrophone(fake.env)).toEqual({ status, canRequest, message });
  });

  it('never touches the microphone when the shell answers', async () => {
    const fake = fakeEnvironment({ inShell: true, shell: { check_microphone_permission: shellStatus('granted', false, 'Microphone access granted') }, permissions: 'denied' });
    await checkMicrophone(fake.env);
    expect(fake.opened()).toBe(0);
  });

  it('asks no command outside the shell and releases every track of the test stream', async () => {
    const fake = fakeEnvironment({ capture: 'ok' });
    await checkMicrophone(fake.env);
    expect(fake.commands).toEqual([]);
    expect(fake.opened()).toBe(1);
    expect(fake.stopped()).toBe(2);
  });

  it('reports a failure outside the steps as unknown', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const fake = fakeEnvironment();
    fake.env.permissions = () => {
      throw new Error('navigator gone');
    };
    expect(await checkMicrophone(fake.env)).toEqual({
      status: 'unknown',
      canRequest: false,
      message: 'Unable to check microphone permission status.',
    });
    expect(error.mock.calls[0][0]).toBe('Error checking microphone permission:');
  });
});

describe('microphone request', () => {
  it.each<[string, FakeOptions['capture'], string, string]>([
    ['a granted capture', 'ok', 'granted', 'Microphone access granted successfully!'],
    ['NotAllowedError', failure('NotAllowedError'), 'denied', 'Microphone access denied. Please enable it in system settings.'],
    ['PermissionDeniedError', failure('PermissionDeniedError'), 'denied', 'Microphone access denied. Please enable it in system settings.'],
    ['NotFoundError', failure('NotFoundError'), 'unknown', 'No microphone found on this device.'],
    ['another failure', failure('NotReadableError', 'device busy'), 'unknown', 'Failed to request microphone permission: device busy'],
  ])('after %s reports %s', async (_name, capture, status, message) => {
    quiet();
    const fake = fakeEnvironment({ inShell: true, capture, shell: { request_microphone_permission: shellStatus('granted', false, 'x') } });
    expect(await requestMicrophone(fake.env)).toEqual({ status, canRequest: false, message });
    // The request is always the capture test: opening the microphone is what makes the system ask.
    expect(fake.commands).toEqual([]);
  });
});

describe('MicrophonePermissionMonitor', () => {
  it('starts unknown with the stored "asked" mark and checks unless told not to', async () => {
    localStorage.setItem(MICROPHONE_REQUESTED_KEY, 'true');
    const fake = fakeEnvironment({ permissions: 'denied' });
    const idle = new MicrophonePermissionMonitor({ environment: fake.env, checkOnCreate: false });
    expect(idle.getSnapshot()).toEqual({ permissionStatus: 'unknown', isChecking: false, canRequest: false, message: '', hasAskedBefore: true });

    const monitor = new MicrophonePermissionMonitor({ environment: fake.env });
    expect(monitor.isChecking).toBe(true);
    await vi.waitFor(() => expect(monitor.isChecking).toBe(false));
    expect(monitor.permissionStatus).toBe('denied');
  });

  it.each([['a stored "false"', 'false'], ['no mark', null]])('does not count %s as asked before', (_name, stored) => {
    if (stored !== null) localStorage.setItem(MICROPHONE_REQUESTED_KEY, stored);
    expect(new MicrophonePermissionMonitor({ environment: fakeEnvironment().env, checkOnCreate: false }).hasAskedBefore).toBe(false);
  });

  it.each<[string, FakeOptions['capture'], boolean]>([
    ['granted', 'ok', true],
    ['refused', failure('NotAllowedError'), false],
  ])('marks the user as asked after a %s request and answers whether access is granted', async (_name, capture, granted) => {
    quiet();
    const monitor = new MicrophonePermissionMonitor({ environment: fakeEnvironment({ capture }).env, checkOnCreate: false });
    expect(await monitor.requestPermission()).toBe(granted);
    expect(localStorage.getItem(MICROPHONE_REQUESTED_KEY)).toBe('true');
    expect(monitor.hasAskedBefore).toBe(true);
    expect(monitor.isChecking).toBe(false);
  });

  it('logs a refused write of the mark and still remembers the question', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const monitor = new MicrophonePermissionMonitor({ environment: fakeEnvironment().env, checkOnCreate: false });
    await monitor.requestPermission();
    expect(monitor.hasAskedBefore).toBe(true);
    expect(error.mock.calls.map((c) => c[0])).toContain('Failed to save permission request status:');
  });

  it('notifies subscribers of each change', async () => {
    const monitor = new MicrophonePermissionMonitor({ environment: fakeEnvironment({ permissions: 'granted' }).env, checkOnCreate: false });
    const seen: boolean[] = [];
    monitor.subscribe(() => seen.push(monitor.getSnapshot().isChecking));
    await monitor.checkPermission();
    expect(seen[0]).toBe(true);
    expect(seen.at(-1)).toBe(false);
    expect(monitor.message).toBe('Microphone access granted');
  });
});

describe('microphone settings', () => {
  it('opens the system pane through the shell', async () => {
    const fake = fakeEnvironment({ inShell: true, shell: { open_system_microphone_settings: null } });
    await openMicrophoneSettings(fake.env);
    expect(fake.commands).toEqual(['open_system_microphone_settings']);
    expect(fake.alerts).toEqual([]);
  });

  it.each<[string, FakeOptions]>([
    ['the shell cannot open it', { inShell: true, shell: { open_system_microphone_settings: new Error('no program') } }],
    ['there is no shell', {}],
  ])('shows the one-line instructions off Mac and Windows when %s', async (_name, options) => {
    quiet();
    const fake = fakeEnvironment(options);
    await openMicrophoneSettings(fake.env);
    expect(fake.alerts).toEqual(['Please enable microphone access in your system settings and restart the application.']);
  });

  it.each<[string, string, string | undefined, SettingsPlatform]>([
    ['a Mac browser', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', undefined, 'mac'],
    ['a Windows browser', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', undefined, 'windows'],
    ['a Linux browser', 'Mozilla/5.0 (X11; Linux x86_64)', undefined, 'other'],
    ['the Linux shell whatever its user agent claims', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'linux', 'other'],
  ])('picks the instructions for %s', (_name, ua, shellPlatform, platform) => {
    expect(platformOf(ua, shellPlatform)).toBe(platform);
  });

  it('names the product and the steps on a Mac and on Windows', () => {
    expect(microphoneSettingsInstructions('mac').split('\n')).toEqual([
      'To enable microphone access:',
      '',
      '1. Open System Preferences (or System Settings on macOS 13+)',
      '2. Go to Security & Privacy (or Privacy & Security)',
      '3. Click on Microphone in the sidebar',
      '4. Enable the checkbox next to "Quorix Flow"',
      '5. Restart the application',
    ]);
    expect(microphoneSettingsInstructions('windows')).toContain('3. Make sure "Microphone access" is turned on');
    expect(microphoneSettingsInstructions('windows')).toContain('4. Scroll down and enable access for "Quorix Flow"');
  });
});

describe('AccessibilityPermissionMonitor', () => {
  it('reports granted outside the shell and never calls a command', async () => {
    const fake = fakeEnvironment();
    const monitor = new AccessibilityPermissionMonitor({ environment: fake.env, checkOnCreate: false });
    await monitor.checkPermission();
    expect(monitor.permissionStatus).toBe('granted');
    expect(monitor.canRequest).toBe(false);
    expect(monitor.message).toMatch(/not running inside the desktop app/i);
    expect(await monitor.requestPermission()).toBe(true);
    await monitor.openSettings();
    expect(fake.commands).toEqual([]);
    expect(localStorage.getItem(ACCESSIBILITY_REQUESTED_KEY)).toBeNull();
  });

  it.each<[string, unknown, string, boolean, string]>([
    ['the shell answer', shellStatus('denied', true, 'Accessibility access not granted.'), 'denied', true, 'Accessibility access not granted.'],
    ['a failed command', new Error('no handler'), 'unknown', false, 'Unable to check Accessibility permission.'],
  ])('checks inside the shell: %s', async (_name, answer, status, canRequest, message) => {
    quiet();
    const fake = fakeEnvironment({ inShell: true, shell: { check_accessibility_permission: answer } });
    const monitor = new AccessibilityPermissionMonitor({ environment: fake.env, checkOnCreate: false });
    await monitor.checkPermission();
    expect(monitor.getSnapshot()).toMatchObject({ permissionStatus: status, canRequest, message });
  });

  it('marks the question after a request the shell answered', async () => {
    const fake = fakeEnvironment({ inShell: true, shell: { request_accessibility_permission: shellStatus('prompt', true, 'dialog') } });
    const monitor = new AccessibilityPermissionMonitor({ environment: fake.env, checkOnCreate: false });
    expect(await monitor.requestPermission()).toBe(false);
    expect(monitor.getSnapshot()).toMatchObject({ permissionStatus: 'prompt', canRequest: true, hasAskedBefore: true });
    expect(localStorage.getItem(ACCESSIBILITY_REQUESTED_KEY)).toBe('true');
  });

  it('reports a failed request without marking the question', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const fake = fakeEnvironment({ inShell: true, shell: { request_accessibility_permission: new Error('gone') } });
    const monitor = new AccessibilityPermissionMonitor({ environment: fake.env, checkOnCreate: false });
    expect(await monitor.requestPermission()).toBe(false);
    expect(monitor.getSnapshot()).toMatchObject({ permissionStatus: 'unknown', canRequest: false, message: 'Failed to request Accessibility permission.' });
    expect(localStorage.getItem(ACCESSIBILITY_REQUESTED_KEY)).toBeNull();
    expect(error.mock.calls[0][0]).toBe('request_accessibility_permission failed:');
  });

  it('checks again whenever the window gains focus, until it stops watching', async () => {
    const fake = fakeEnvironment({ inShell: true, shell: { check_accessibility_permission: shellStatus('granted', false, 'Accessibility access granted') } });
    const monitor = new AccessibilityPermissionMonitor({ environment: fake.env, checkOnCreate: false });
    const stop = monitor.watchFocus(window);
    window.dispatchEvent(new Event('focus'));
    await vi.waitFor(() => expect(monitor.permissionStatus).toBe('granted'));
    stop();
    window.dispatchEvent(new Event('focus'));
    expect(fake.commands).toEqual(['check_accessibility_permission']);
  });

  it('logs a failure to open the settings', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const fake = fakeEnvironment({ inShell: true, shell: { open_accessibility_settings: new Error('Failed to open System Settings: x') } });
    await new AccessibilityPermissionMonitor({ environment: fake.env, checkOnCreate: false }).openSettings();
    expect(error.mock.calls[0][0]).toBe('open_accessibility_settings failed:');
  });
});

describe('over the real bridge', () => {
  afterEach(() => setHost(null));

  it('asks the shell through the host and falls back when it refuses', async () => {
    const shell = installMockShell((cmd) => {
      if (cmd === 'check_accessibility_permission') return shellStatus('granted', false, 'Accessibility access granted');
      throw new MockRejection(`command ${cmd} not found`);
    });
    setHost(null);
    try {
      quiet();
      const accessibility = new AccessibilityPermissionMonitor({ checkOnCreate: false });
      await accessibility.checkPermission();
      expect(accessibility.message).toBe('Accessibility access granted');

      const microphone = new MicrophonePermissionMonitor({ checkOnCreate: false });
      await microphone.checkPermission();
      // jsdom has neither the Permissions interface nor capture: the fallback ends in the capture test's "other failure".
      expect(microphone.getSnapshot()).toMatchObject({ permissionStatus: 'prompt', canRequest: true });
      expect(shell.calls.map((c) => c.cmd)).toEqual(['check_accessibility_permission', 'check_microphone_permission']);
    } finally {
      shell.uninstall();
    }
  });
});
