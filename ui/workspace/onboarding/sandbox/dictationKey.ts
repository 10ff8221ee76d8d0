/** The dictation key as the sandbox shows and names it: ⌥ / Option on a Mac, Alt elsewhere. */
import { isMacPlatform } from '../../../dictation/shortcuts/shortcuts';

export interface DictationKey {
  /** What a key cap shows. */
  symbol: string;
  /** How a sentence names it. */
  name: string;
  /** "Option (⌥)" or "Alt". */
  long: string;
}

export function dictationKey(mac: boolean = isMacPlatform()): DictationKey {
  return mac ? { symbol: '⌥', name: 'Option', long: 'Option (⌥)' } : { symbol: 'Alt', name: 'Alt', long: 'Alt' };
}

/** A key-down of the Option/Alt key on either side. */
export function isDictationKey(event: Pick<KeyboardEvent, 'key' | 'code'>): boolean {
  return event.key === 'Alt' || event.code === 'AltLeft' || event.code === 'AltRight';
}

/** Option+C (Alt+C): generate. */
export function isGenerateChord(event: Pick<KeyboardEvent, 'code' | 'altKey'>): boolean {
  return event.code === 'KeyC' && event.altKey;
}
