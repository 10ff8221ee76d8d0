/** The monitors as hooks: one monitor per screen, its snapshot re-rendered on every change. */
import { useEffect, useState, useSyncExternalStore } from 'react';
import {
  AccessibilityPermissionMonitor,
  MicrophonePermissionMonitor,
  type PermissionMonitorOptions,
  type PermissionSnapshot,
} from './permissionMonitors';

export interface PermissionMonitorView extends PermissionSnapshot {
  checkPermission(): Promise<void>;
  requestPermission(): Promise<boolean>;
  openSettings(): Promise<void>;
}

function view(monitor: MicrophonePermissionMonitor | AccessibilityPermissionMonitor, snapshot: PermissionSnapshot) {
  return {
    ...snapshot,
    checkPermission: monitor.checkPermission,
    requestPermission: monitor.requestPermission,
    openSettings: monitor.openSettings,
  };
}

export function useMicrophonePermission(options?: PermissionMonitorOptions): PermissionMonitorView {
  const [monitor] = useState(() => new MicrophonePermissionMonitor(options));
  const snapshot = useSyncExternalStore(monitor.subscribe, monitor.getSnapshot);
  return view(monitor, snapshot);
}

export function useAccessibilityPermission(options?: PermissionMonitorOptions): PermissionMonitorView {
  const [monitor] = useState(() => new AccessibilityPermissionMonitor(options));
  const snapshot = useSyncExternalStore(monitor.subscribe, monitor.getSnapshot);
  useEffect(() => monitor.watchFocus(), [monitor]);
  return view(monitor, snapshot);
}
