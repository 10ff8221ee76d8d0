/**
 * Alt (Option) taps for systems whose shell does not watch the Option keys itself: a tap of Alt
 * alone and Alt+C reach every window as the same events the shell would send.
 */
import { emit, invoke } from '../host';

const isOption = (event: KeyboardEvent) => event.key === 'Alt' || event.code === 'AltLeft' || event.code === 'AltRight';

export interface OptionKeyHandler {
  onKeyDown(event: KeyboardEvent): void;
  onKeyUp(event: KeyboardEvent): void;
}

export function createOptionKeyHandler(send: (event: string) => void): OptionKeyHandler {
  let down = false;
  let used = false;
  return {
    onKeyDown(event) {
      if (isOption(event)) {
        event.preventDefault();
        if (!down) {
          down = true;
          used = false;
        }
        return;
      }
      if (!down) return;
      used = true;
      if (event.code === 'KeyC' && event.altKey) {
        event.preventDefault();
        send('floater-generate');
      }
    },
    onKeyUp(event) {
      if (!isOption(event)) return;
      event.preventDefault();
      if (down && !used) send('floater-option-tap');
      down = false;
      used = false;
    },
  };
}

/** Whether the shell watches the Option keys itself; a plain browser or an old shell does not. */
export async function shellWatchesOptionKeys(): Promise<boolean> {
  try {
    const capabilities = await invoke<{ option_key_monitor?: unknown }>('get_shell_capabilities');
    return capabilities?.option_key_monitor === true;
  } catch {
    return false;
  }
}

/** Installs the handler on `target` (capture phase) unless the shell does the work; returns the remover. */
export function installOptionKeyHandler(target: Window = window): () => void {
  let removed = false;
  let remove = () => {
    removed = true;
  };
  void shellWatchesOptionKeys().then((watched) => {
    if (watched || removed) return;
    const handler = createOptionKeyHandler((event) => {
      emit(event).catch((error: unknown) => console.warn(`Failed to emit ${event}:`, error));
    });
    target.addEventListener('keydown', handler.onKeyDown, true);
    target.addEventListener('keyup', handler.onKeyUp, true);
    remove = () => {
      target.removeEventListener('keydown', handler.onKeyDown, true);
      target.removeEventListener('keyup', handler.onKeyUp, true);
    };
  });
  return () => remove();
}
