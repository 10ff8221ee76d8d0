import { describe, expect, it, vi } from 'vitest';
import { createOptionKeyHandler } from './optionKeys';

type Key = [type: 'down' | 'up', key: string, code: string, altKey?: boolean];

function press(keys: Key[]) {
  const sent: string[] = [];
  const handler = createOptionKeyHandler((event) => sent.push(event));
  const prevented: boolean[] = [];
  for (const [type, key, code, altKey = false] of keys) {
    const event = new KeyboardEvent(type === 'down' ? 'keydown' : 'keyup', { key, code, altKey, cancelable: true });
    const preventDefault = vi.spyOn(event, 'preventDefault');
    if (type === 'down') handler.onKeyDown(event);
    else handler.onKeyUp(event);
    prevented.push(preventDefault.mock.calls.length > 0);
  }
  return { sent, prevented };
}

describe('Option-key handler', () => {
  it.each([
    ['Alt alone is a tap', [['down', 'Alt', 'AltLeft'], ['up', 'Alt', 'AltLeft']], ['floater-option-tap']],
    ['the right Alt too', [['down', 'Alt', 'AltRight'], ['up', 'Alt', 'AltRight']], ['floater-option-tap']],
    ['a held Alt repeating is still one tap', [['down', 'Alt', 'AltLeft'], ['down', 'Alt', 'AltLeft'], ['up', 'Alt', 'AltLeft']], ['floater-option-tap']],
    ['Alt+C generates and is no tap', [['down', 'Alt', 'AltLeft'], ['down', 'c', 'KeyC', true], ['up', 'c', 'KeyC', true], ['up', 'Alt', 'AltLeft']], ['floater-generate']],
    ['Alt+V is neither', [['down', 'Alt', 'AltLeft'], ['down', 'v', 'KeyV', true], ['up', 'Alt', 'AltLeft']], []],
    ['C without Alt is nothing', [['down', 'c', 'KeyC']], []],
  ] as Array<[string, Key[], string[]]>)('%s', (_name, keys, expected) => {
    expect(press(keys).sent).toEqual(expected);
  });

  it('suppresses the default action of Alt and of Alt+C only', () => {
    const { prevented } = press([
      ['down', 'Alt', 'AltLeft'],
      ['down', 'c', 'KeyC', true],
      ['up', 'Alt', 'AltLeft'],
      ['down', 'v', 'KeyV'],
    ]);
    expect(prevented).toEqual([true, true, true, false]);
  });
});
