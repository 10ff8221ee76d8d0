import { describe, expect, it } from 'vitest';
import { patchBlocks } from './blockPatch';

const line = (text: string) => `<div class="report-body-line">${text}</div>`;
const TABLE = '<table class="report-table"><thead><tr><th>Site</th></tr></thead><tbody><tr><td>Liver</td></tr></tbody></table>';

function drawn(blocks: string[]) {
  const container = document.createElement('div');
  const shown = patchBlocks(container, null, blocks);
  return { container, shown, elements: [...container.children] };
}

describe('patchBlocks', () => {
  it.each([
    ['lines added at the end', ['a', 'b'], ['a', 'b', 'c', 'd'], [0, 1]],
    ['the last line growing', ['a', 'b', 'c'], ['a', 'b', 'c and more'], [0, 1]],
    ['a line changed in the middle', ['a', 'b', 'c', 'd'], ['a', 'B', 'c', 'd'], [0, 2, 3]],
    ['a line inserted in the middle', ['a', 'b', 'c'], ['a', 'x', 'b', 'c'], [0, 1, 2]],
    ['lines removed from the end', ['a', 'b', 'c'], ['a'], [0]],
    ['a line removed from the middle', ['a', 'b', 'c'], ['a', 'c'], [0, 2]],
    ['a repeated line appended', ['a', 'a'], ['a', 'a', 'a'], [0, 1]],
  ])('%s: draws the new list and keeps the elements of unchanged lines', (_name, before, after, keptIndexes) => {
    const { container, shown, elements } = drawn(before.map(line));
    const next = after.map(line);
    patchBlocks(container, shown, next);
    expect(container.innerHTML).toBe(next.join(''));
    const kept = keptIndexes.map((i) => elements[i]);
    for (const element of kept) expect([...container.children]).toContain(element);
    // Nothing else survived: every other element is new.
    const survivors = [...container.children].filter((child) => elements.includes(child));
    expect(survivors).toHaveLength(kept.length);
  });

  it('handles a table and a trailing placeholder block like any other block', () => {
    const skeleton = '<div data-report-skeleton="" class="report-skeleton"></div>';
    const { container, shown, elements } = drawn([line('a'), TABLE, skeleton]);
    const next = [line('a'), TABLE, line('b')];
    patchBlocks(container, shown, next);
    expect(container.innerHTML).toBe(next.join(''));
    expect(container.children[1]).toBe(elements[1]);
  });

  it('draws everything afresh when what is shown is unknown or out of step with the children', () => {
    const { container, shown, elements } = drawn([line('a'), line('b')]);
    container.children[1].remove();
    patchBlocks(container, shown, [line('a'), line('b')]);
    expect(container.innerHTML).toBe(line('a') + line('b'));
    expect(container.children[0]).not.toBe(elements[0]);

    const again = [...container.children];
    patchBlocks(container, null, [line('a'), line('b')]);
    expect(container.children[0]).not.toBe(again[0]);
  });

  it('empties the container for an empty list', () => {
    const { container, shown } = drawn([line('a')]);
    patchBlocks(container, shown, []);
    expect(container.innerHTML).toBe('');
  });
});
