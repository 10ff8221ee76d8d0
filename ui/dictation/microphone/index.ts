/** Microphone and Accessibility access for the settings pages and the onboarding. */
export * from './permissionChecks';
export * from './permissionMonitors';
export * from './usePermissionMonitor';
export { installMediaDevicesShim } from './mediaDevicesShim';
