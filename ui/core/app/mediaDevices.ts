/**
 * Some web views have only the old callback-style capture call and no `navigator.mediaDevices`;
 * the shim gives screens the standard promise form there.
 */
import { isDesktopShell } from '../host';

type LegacyGetUserMedia = (
  constraints: MediaStreamConstraints,
  onSuccess: (stream: MediaStream) => void,
  onError: (error: unknown) => void,
) => void;

export function installMediaDevicesShim(nav: Navigator = navigator): void {
  try {
    if (!isDesktopShell() || nav.mediaDevices) return;
    const legacy = nav as unknown as Record<string, LegacyGetUserMedia | undefined>;
    const getUserMedia =
      legacy.getUserMedia ?? legacy.webkitGetUserMedia ?? legacy.mozGetUserMedia ?? legacy.msGetUserMedia;
    const shim = {
      getUserMedia(constraints: MediaStreamConstraints) {
        if (!getUserMedia) {
          return Promise.reject(
            new Error('Microphone access is not available in this web view: it needs media capture support'),
          );
        }
        return new Promise<MediaStream>((resolve, reject) => getUserMedia.call(nav, constraints, resolve, reject));
      },
      enumerateDevices: () => Promise.resolve([] as MediaDeviceInfo[]),
    };
    Object.defineProperty(nav, 'mediaDevices', { value: shim, configurable: true });
  } catch (error) {
    console.warn('Failed to polyfill mediaDevices:', error);
  }
}
