/**
 * The permission checks behind the two monitors. The shell answers first; when it cannot (no
 * shell, or its command fails) the web view's own checks decide. Nothing here throws.
 */
import { invoke as hostInvoke, isDesktopShell } from '../../core/host';
import { isMacPlatform } from '../shortcuts/shortcuts';

export type SettingsPlatform = 'mac' | 'windows' | 'other';

export type PermissionStatusName = 'granted' | 'denied' | 'prompt' | 'unknown';

export interface PermissionState {
  status: PermissionStatusName;
  canRequest: boolean;
  message: string;
}

/** The shell's answer to the status commands. */
export interface PermissionStatus {
  status: string;
  can_request: boolean;
  message: string;
}

/** What the checks need from the outside world; tests pass their own. */
export interface PermissionEnvironment {
  inShell(): boolean;
  invoke<T>(cmd: string): Promise<T>;
  /** The web view's Permissions interface, or null when it has none. */
  permissions(): Pick<Permissions, 'query'> | null;
  /** Opens an audio-only capture stream. */
  openMicrophone(): Promise<MediaStream>;
  /** Which system's settings instructions apply. */
  platform(): SettingsPlatform;
  alert(text: string): void;
}

export const browserEnvironment: PermissionEnvironment = {
  inShell: () => isDesktopShell(),
  invoke: (cmd) => hostInvoke(cmd),
  permissions: () => (typeof navigator !== 'undefined' && navigator.permissions ? navigator.permissions : null),
  openMicrophone: () => {
    const devices = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
    if (!devices?.getUserMedia) return Promise.reject(new Error('Microphone capture is not available'));
    return devices.getUserMedia({ audio: true });
  },
  platform: () => platformOf(),
  alert: (text) => window.alert(text),
};

const STATUSES: readonly string[] = ['granted', 'denied', 'prompt', 'unknown'];

/** The shell's record copied over one to one; null when the answer is not such a record. */
export function fromShellStatus(answer: unknown): PermissionState | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { status, can_request: canRequest, message } = answer as Record<string, unknown>;
  if (typeof status !== 'string' || !STATUSES.includes(status)) return null;
  return {
    status: status as PermissionStatusName,
    canRequest: canRequest === true,
    message: typeof message === 'string' ? message : '',
  };
}

const MIC_GRANTED = 'Microphone access granted';
const MIC_DENIED = 'Microphone access denied. Please enable it in system settings.';
const MIC_MISSING = 'No microphone found on this device.';

/** The Permissions interface's answer for "microphone" as a state. */
export function fromPermissionsState(state: string): PermissionState {
  switch (state) {
    case 'granted':
      return { status: 'granted', canRequest: false, message: MIC_GRANTED };
    case 'denied':
      return { status: 'denied', canRequest: false, message: MIC_DENIED };
    case 'prompt':
      return { status: 'prompt', canRequest: true, message: 'Microphone permission not yet requested' };
    default:
      return { status: 'unknown', canRequest: false, message: 'Microphone permission status unknown' };
  }
}

function failureName(error: unknown): string {
  return typeof error === 'object' && error !== null && typeof (error as { name?: unknown }).name === 'string'
    ? (error as { name: string }).name
    : '';
}

function failureMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

function isRefusal(error: unknown): boolean {
  const name = failureName(error);
  return name === 'NotAllowedError' || name === 'PermissionDeniedError';
}

/** Opens the microphone and releases it at once: the open itself may make the system ask. */
async function captureTest(env: PermissionEnvironment): Promise<void> {
  const stream = await env.openMicrophone();
  stream.getTracks().forEach((track) => track.stop());
}

async function shellStatus(env: PermissionEnvironment, cmd: string): Promise<PermissionState> {
  const state = fromShellStatus(await env.invoke<unknown>(cmd));
  if (!state) throw new Error(`Unexpected answer from ${cmd}`);
  return state;
}

export async function checkMicrophone(env: PermissionEnvironment = browserEnvironment): Promise<PermissionState> {
  try {
    if (env.inShell()) {
      try {
        return await shellStatus(env, 'check_microphone_permission');
      } catch (error) {
        console.warn('Shell microphone check failed, falling back to the browser check:', error);
      }
    }
    const permissions = env.permissions();
    if (permissions) {
      try {
        const result = await permissions.query({ name: 'microphone' as PermissionName });
        return fromPermissionsState(result.state);
      } catch {
        console.log('Permissions API not available, using getUserMedia test');
      }
    }
    try {
      await captureTest(env);
      return { status: 'granted', canRequest: false, message: MIC_GRANTED };
    } catch (error) {
      if (isRefusal(error)) return { status: 'denied', canRequest: false, message: MIC_DENIED };
      if (failureName(error) === 'NotFoundError') return { status: 'unknown', canRequest: false, message: MIC_MISSING };
      return { status: 'prompt', canRequest: true, message: 'Microphone permission not yet requested.' };
    }
  } catch (error) {
    console.error('Error checking microphone permission:', error);
    return { status: 'unknown', canRequest: false, message: 'Unable to check microphone permission status.' };
  }
}

/** Always the capture test: opening the microphone is what makes the system ask. */
export async function requestMicrophone(env: PermissionEnvironment = browserEnvironment): Promise<PermissionState> {
  try {
    await captureTest(env);
    return { status: 'granted', canRequest: false, message: 'Microphone access granted successfully!' };
  } catch (error) {
    console.error('Microphone permission request failed:', error);
    if (isRefusal(error)) return { status: 'denied', canRequest: false, message: MIC_DENIED };
    if (failureName(error) === 'NotFoundError') return { status: 'unknown', canRequest: false, message: MIC_MISSING };
    return {
      status: 'unknown',
      canRequest: false,
      message: `Failed to request microphone permission: ${failureMessage(error)}`,
    };
  }
}

/**
 * The platform for the settings instructions: the shell's own name when it gives one, else "mac"
 * and then "win" in the lower-cased user-agent text.
 */
export function platformOf(
  userAgent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent,
  shellPlatform: string | undefined = typeof window === 'undefined' ? undefined : window.__qfShell?.platform,
): SettingsPlatform {
  if (isMacPlatform(userAgent, shellPlatform)) return 'mac';
  const text = (typeof shellPlatform === 'string' && shellPlatform !== '' ? shellPlatform : userAgent).toLowerCase();
  return text.includes('win') ? 'windows' : 'other';
}

/** The instructions shown when the system's microphone settings cannot be opened for the user. */
export function microphoneSettingsInstructions(platform: SettingsPlatform): string {
  switch (platform) {
    case 'mac':
      return [
        'To enable microphone access:',
        '',
        '1. Open System Preferences (or System Settings on macOS 13+)',
        '2. Go to Security & Privacy (or Privacy & Security)',
        '3. Click on Microphone in the sidebar',
        '4. Enable the checkbox next to "Quorix Flow"',
        '5. Restart the application',
      ].join('\n');
    case 'windows':
      return [
        'To enable microphone access:',
        '',
        '1. Open Windows Settings',
        '2. Go to Privacy & Security > Microphone',
        '3. Make sure "Microphone access" is turned on',
        '4. Scroll down and enable access for "Quorix Flow"',
        '5. Restart the application',
      ].join('\n');
    case 'other':
      return 'Please enable microphone access in your system settings and restart the application.';
  }
}

export async function openMicrophoneSettings(env: PermissionEnvironment = browserEnvironment): Promise<void> {
  if (env.inShell()) {
    try {
      await env.invoke('open_system_microphone_settings');
      return;
    } catch (error) {
      console.warn('Failed to open the system microphone settings:', error);
    }
  }
  env.alert(microphoneSettingsInstructions(env.platform()));
}

export const NOT_IN_SHELL_MESSAGE = 'Not running inside the desktop app: Accessibility access is not needed here';

export async function checkAccessibility(env: PermissionEnvironment = browserEnvironment): Promise<PermissionState> {
  if (!env.inShell()) return { status: 'granted', canRequest: false, message: NOT_IN_SHELL_MESSAGE };
  try {
    return await shellStatus(env, 'check_accessibility_permission');
  } catch (error) {
    console.warn('check_accessibility_permission failed:', error);
    return { status: 'unknown', canRequest: false, message: 'Unable to check Accessibility permission.' };
  }
}

/** The state after asking, and whether the shell was actually asked. */
export async function requestAccessibility(
  env: PermissionEnvironment = browserEnvironment,
): Promise<{ state: PermissionState; asked: boolean }> {
  if (!env.inShell()) {
    return { state: { status: 'granted', canRequest: false, message: NOT_IN_SHELL_MESSAGE }, asked: false };
  }
  try {
    return { state: await shellStatus(env, 'request_accessibility_permission'), asked: true };
  } catch (error) {
    console.error('request_accessibility_permission failed:', error);
    return {
      state: { status: 'unknown', canRequest: false, message: 'Failed to request Accessibility permission.' },
      asked: false,
    };
  }
}

export async function openAccessibilitySettings(env: PermissionEnvironment = browserEnvironment): Promise<void> {
  if (!env.inShell()) return;
  try {
    await env.invoke('open_accessibility_settings');
  } catch (error) {
    console.error('open_accessibility_settings failed:', error);
  }
}
