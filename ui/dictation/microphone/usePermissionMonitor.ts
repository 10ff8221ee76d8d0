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

// The monitor is created without its own first check, so that rendering has no side effect; the
// screen's effect runs that check instead.
export function useMicrophonePermission(options: PermissionMonitorOptions = {}): PermissionMonitorView {
  const [monitor] = useState(() => new MicrophonePermissionMonitor({ ...options, checkOnCreate: false }));
  const snapshot = useSyncExternalStore(monitor.subscribe, monitor.getSnapshot);
  const checkOnCreate = options.checkOnCreate !== false;
  useEffect(() => {
    if (checkOnCreate) void monitor.checkPermission();
  }, [monitor, checkOnCreate]);
  return view(monitor, snapshot);
}

export function useAccessibilityPermission(options: PermissionMonitorOptions = {}): PermissionMonitorView {
  const [monitor] = useState(() => new AccessibilityPermissionMonitor({ ...options, checkOnCreate: false }));
  const snapshot = useSyncExternalStore(monitor.subscribe, monitor.getSnapshot);
  const checkOnCreate = options.checkOnCreate !== false;
  useEffect(() => {
    if (checkOnCreate) void monitor.checkPermission();
    return monitor.watchFocus();
  }, [monitor, checkOnCreate]);
  return view(monitor, snapshot);
}
