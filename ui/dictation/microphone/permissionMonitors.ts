/**
 * `MicrophonePermissionMonitor` and `AccessibilityPermissionMonitor`: what the settings pages and
 * the onboarding show and ask for. Each keeps a snapshot that subscribers read; no operation
 * throws to a screen.
 */
import { readStorage } from '../../core/storage';
import {
  browserEnvironment,
  checkAccessibility,
  checkMicrophone,
  openAccessibilitySettings,
  openMicrophoneSettings,
  requestAccessibility,
  requestMicrophone,
  type PermissionEnvironment,
  type PermissionState,
  type PermissionStatusName,
} from './permissionChecks';

export const MICROPHONE_REQUESTED_KEY = 'microphone_permission_requested';
export const ACCESSIBILITY_REQUESTED_KEY = 'quorix_flow_accessibility_requested';

export interface PermissionSnapshot {
  permissionStatus: PermissionStatusName;
  isChecking: boolean;
  canRequest: boolean;
  message: string;
  hasAskedBefore: boolean;
}

export interface PermissionMonitorOptions {
  /** Run a check on creation (the default). */
  checkOnCreate?: boolean;
  environment?: PermissionEnvironment;
}

/** What a monitor does for its permission; the base class keeps the state around it. */
interface PermissionOperations {
  storageKey: string;
  check(env: PermissionEnvironment): Promise<PermissionState>;
  /** The new state, and whether the user was asked (which marks the storage key). */
  request(env: PermissionEnvironment): Promise<{ state: PermissionState; asked: boolean }>;
  openSettings(env: PermissionEnvironment): Promise<void>;
  checkFailure: [log: string, message: string];
  requestFailure: [log: string, message: string];
  /** A failed write of the storage key is logged with this prefix, or ignored when null. */
  saveFailureLog: string | null;
}

abstract class PermissionMonitor {
  private snapshot: PermissionSnapshot;
  private listeners = new Set<() => void>();
  private running = 0;
  protected readonly env: PermissionEnvironment;

  protected constructor(
    private readonly ops: PermissionOperations,
    options: PermissionMonitorOptions,
  ) {
    this.env = options.environment ?? browserEnvironment;
    this.snapshot = {
      permissionStatus: 'unknown',
      isChecking: false,
      canRequest: false,
      message: '',
      hasAskedBefore: readStorage(ops.storageKey) === 'true',
    };
    if (options.checkOnCreate !== false) void this.checkPermission();
  }

  getSnapshot = (): PermissionSnapshot => this.snapshot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  get permissionStatus(): PermissionStatusName {
    return this.snapshot.permissionStatus;
  }
  get isChecking(): boolean {
    return this.snapshot.isChecking;
  }
  get canRequest(): boolean {
    return this.snapshot.canRequest;
  }
  get message(): string {
    return this.snapshot.message;
  }
  get hasAskedBefore(): boolean {
    return this.snapshot.hasAskedBefore;
  }

  checkPermission = async (): Promise<void> => {
    this.begin();
    try {
      this.apply(await this.ops.check(this.env));
    } catch (error) {
      const [log, message] = this.ops.checkFailure;
      console.error(log, error);
      this.apply({ status: 'unknown', canRequest: false, message });
    } finally {
      this.end();
    }
  };

  /** Asks for the permission; answers whether it is granted now. */
  requestPermission = async (): Promise<boolean> => {
    this.begin();
    try {
      const { state, asked } = await this.ops.request(this.env);
      this.apply(state);
      if (asked) this.markAsked();
      return state.status === 'granted';
    } catch (error) {
      const [log, message] = this.ops.requestFailure;
      console.error(log, error);
      this.apply({ status: 'unknown', canRequest: false, message });
      return false;
    } finally {
      this.end();
    }
  };

  openSettings = async (): Promise<void> => {
    try {
      await this.ops.openSettings(this.env);
    } catch (error) {
      console.error('Failed to open settings:', error);
    }
  };

  private markAsked(): void {
    try {
      window.localStorage.setItem(this.ops.storageKey, 'true');
    } catch (error) {
      if (this.ops.saveFailureLog) console.error(this.ops.saveFailureLog, error);
    }
    this.update({ hasAskedBefore: true });
  }

  private apply(state: PermissionState): void {
    this.update({ permissionStatus: state.status, canRequest: state.canRequest, message: state.message });
  }

  private begin(): void {
    this.running += 1;
    this.update({ isChecking: true });
  }

  private end(): void {
    this.running -= 1;
    // Overlapping operations: the flag stays up until the last one ends.
    if (this.running === 0) this.update({ isChecking: false });
  }

  private update(change: Partial<PermissionSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...change };
    this.listeners.forEach((listener) => listener());
  }
}

export class MicrophonePermissionMonitor extends PermissionMonitor {
  constructor(options: PermissionMonitorOptions = {}) {
    super(
      {
        storageKey: MICROPHONE_REQUESTED_KEY,
        check: checkMicrophone,
        // The user has been asked whatever the outcome: opening the microphone is the question.
        request: async (env) => ({ state: await requestMicrophone(env), asked: true }),
        openSettings: openMicrophoneSettings,
        checkFailure: ['Failed to check microphone permission:', 'Failed to check microphone permission'],
        requestFailure: ['Failed to request microphone permission:', 'Failed to request microphone permission'],
        saveFailureLog: 'Failed to save permission request status:',
      },
      options,
    );
  }
}

export class AccessibilityPermissionMonitor extends PermissionMonitor {
  constructor(options: PermissionMonitorOptions = {}) {
    super(
      {
        storageKey: ACCESSIBILITY_REQUESTED_KEY,
        check: checkAccessibility,
        request: requestAccessibility,
        openSettings: openAccessibilitySettings,
        checkFailure: ['Failed to check Accessibility permission:', 'Unable to check Accessibility permission.'],
        requestFailure: ['Failed to request Accessibility permission:', 'Failed to request Accessibility permission.'],
        saveFailureLog: null,
      },
      options,
    );
  }

  /**
   * Checks again whenever the window gains focus, so access granted in the system settings shows
   * when the user comes back. Returns the function that stops watching.
   */
  watchFocus(target: Window = window): () => void {
    const onFocus = () => void this.checkPermission();
    target.addEventListener('focus', onFocus);
    return () => target.removeEventListener('focus', onFocus);
  }
}
