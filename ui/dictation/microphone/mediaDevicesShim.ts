/**
 * Some web views have only the old callback-style capture call and no `navigator.mediaDevices`;
 * the shim gives screens the standard promise form there. Installed once, inside the shell only.
 */
import { isDesktopShell } from '../../core/host';

type LegacyGetUserMedia = (
  constraints: MediaStreamConstraints,
  onSuccess: (stream: MediaStream) => void,
  onError: (error: unknown) => void,
) => void;

const LEGACY_NAMES = ['getUserMedia', 'webkitGetUserMedia', 'mozGetUserMedia', 'msGetUserMedia'] as const;

export const NO_CAPTURE_MESSAGE =
  'Microphone access is not available in this web view: the web view needs media capture support';

let installed = false;

/** Forgets the one installation (tests). */
export function resetMediaDevicesShim(): void {
  installed = false;
}

/** Answers whether it installed the shim now. */
export function installMediaDevicesShim(nav: Navigator = navigator, inShell: () => boolean = isDesktopShell): boolean {
  if (installed) return false;
  try {
    if (!inShell() || nav.mediaDevices) return false;
    const legacy = nav as unknown as Record<string, LegacyGetUserMedia | undefined>;
    const name = LEGACY_NAMES.find((candidate) => typeof legacy[candidate] === 'function');
    const getUserMedia = name ? legacy[name] : undefined;
    const shim = {
      getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream> {
        if (!getUserMedia) return Promise.reject(new Error(NO_CAPTURE_MESSAGE));
        return new Promise<MediaStream>((resolve, reject) => {
          try {
            getUserMedia.call(nav, constraints, resolve, reject);
          } catch (error) {
            reject(error);
          }
        });
      },
      enumerateDevices: () => Promise.resolve([] as MediaDeviceInfo[]),
    };
    Object.defineProperty(nav, 'mediaDevices', { value: shim, configurable: true });
    installed = true;
    return true;
  } catch (error) {
    console.warn('Failed to polyfill mediaDevices:', error);
    return false;
  }
}
