import { afterEach, describe, expect, it, vi } from 'vitest';
import { installMediaDevicesShim, NO_CAPTURE_MESSAGE, resetMediaDevicesShim } from './mediaDevicesShim';

type Legacy = (c: MediaStreamConstraints, ok: (s: MediaStream) => void, fail: (e: unknown) => void) => void;

/** A navigator-like object without `mediaDevices`, with the given legacy capture functions. */
function webView(legacy: Record<string, Legacy> = {}): Navigator & { mediaDevices?: MediaDevices } {
  return { ...legacy } as unknown as Navigator;
}

afterEach(() => resetMediaDevicesShim());

describe('media-devices shim', () => {
  it.each(['getUserMedia', 'webkitGetUserMedia', 'mozGetUserMedia', 'msGetUserMedia'])(
    'turns the legacy %s callbacks into a promise',
    async (name) => {
      const stream = { id: 'mic' } as MediaStream;
      const legacy = vi.fn<Legacy>((_c, ok) => ok(stream));
      const nav = webView({ [name]: legacy });
      expect(installMediaDevicesShim(nav, () => true)).toBe(true);
      await expect(nav.mediaDevices!.getUserMedia({ audio: true })).resolves.toBe(stream);
      expect(legacy).toHaveBeenCalledWith({ audio: true }, expect.any(Function), expect.any(Function));
      await expect(nav.mediaDevices!.enumerateDevices()).resolves.toEqual([]);
    },
  );

  it('prefers the unprefixed function and passes a refusal through', async () => {
    const refusal = Object.assign(new Error('denied'), { name: 'NotAllowedError' });
    const nav = webView({
      getUserMedia: (_c, _ok, fail) => fail(refusal),
      webkitGetUserMedia: (_c, ok) => ok({} as MediaStream),
    });
    installMediaDevicesShim(nav, () => true);
    await expect(nav.mediaDevices!.getUserMedia({ audio: true })).rejects.toBe(refusal);
  });

  it('fails each capture with a clear error when the web view has no capture at all', async () => {
    const nav = webView();
    installMediaDevicesShim(nav, () => true);
    await expect(nav.mediaDevices!.getUserMedia({ audio: true })).rejects.toThrow(NO_CAPTURE_MESSAGE);
  });

  it.each([
    ['outside the shell', webView(), false],
    ['when the web view has the standard interface', { mediaDevices: { getUserMedia: vi.fn() } } as unknown as Navigator, true],
  ])('leaves the navigator alone %s', (_name, nav, inShell) => {
    const before = nav.mediaDevices;
    expect(installMediaDevicesShim(nav, () => inShell)).toBe(false);
    expect(nav.mediaDevices).toBe(before);
  });

  it('installs once only', () => {
    expect(installMediaDevicesShim(webView(), () => true)).toBe(true);
    expect(installMediaDevicesShim(webView(), () => true)).toBe(false);
  });

  it('logs a failure to install', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const frozen = Object.freeze(webView());
    expect(installMediaDevicesShim(frozen, () => true)).toBe(false);
    expect(warn.mock.calls[0][0]).toBe('Failed to polyfill mediaDevices:');
  });
});
