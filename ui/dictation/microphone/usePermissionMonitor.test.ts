import { act, renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { PermissionEnvironment } from './permissionChecks';
import { useAccessibilityPermission, useMicrophonePermission } from './usePermissionMonitor';

function shellWith(answers: Record<string, unknown>) {
  const commands: string[] = [];
  const env: PermissionEnvironment = {
    inShell: () => true,
    invoke: async <T,>(cmd: string) => {
      commands.push(cmd);
      return answers[cmd] as T;
    },
    permissions: () => null,
    openMicrophone: () => Promise.reject(new Error('no capture in this test')),
    platform: () => 'other',
    alert: () => {},
  };
  return { env, commands };
}

describe('permission hooks', () => {
  it('checks the microphone once on mount and renders the answer', async () => {
    const { env, commands } = shellWith({
      check_microphone_permission: { status: 'granted', can_request: false, message: 'Microphone access granted' },
    });
    const { result } = renderHook(() => useMicrophonePermission({ environment: env }));
    await waitFor(() => expect(result.current.permissionStatus).toBe('granted'));
    expect(result.current.isChecking).toBe(false);
    expect(commands).toEqual(['check_microphone_permission']);
  });

  it('checks Accessibility again when the window gains focus, and stops after unmount', async () => {
    let trusted = false;
    const { env, commands } = shellWith({});
    env.invoke = async <T,>(cmd: string) => {
      commands.push(cmd);
      return (trusted
        ? { status: 'granted', can_request: false, message: 'Accessibility access granted' }
        : { status: 'denied', can_request: true, message: 'Accessibility access not granted.' }) as T;
    };
    const { result, unmount } = renderHook(() => useAccessibilityPermission({ environment: env }));
    await waitFor(() => expect(result.current.permissionStatus).toBe('denied'));

    trusted = true;
    act(() => {
      window.dispatchEvent(new Event('focus'));
    });
    await waitFor(() => expect(result.current.permissionStatus).toBe('granted'));

    unmount();
    const before = commands.length;
    window.dispatchEvent(new Event('focus'));
    expect(commands.length).toBe(before);
  });
});
