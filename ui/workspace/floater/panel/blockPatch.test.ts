import { describe, expect, it } from 'vitest';
import { MATCH_LIMIT, commonBlocks, patchBlocks } from './blockPatch';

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
    // The finished report names a header differently and ends where the revealed lines did not.
    ['a header renamed before unchanged lines', ['t', 'OBS', 'x', 'y', 'z', 'wait'], ['t', 'FINDINGS', 'x', 'y', 'z', 'w', 'IMP'], [0, 2, 3, 4]],
    ['a line moved to the front', ['a', 'b', 'c'], ['c', 'a', 'b'], [0, 1]],
    ['every line changed', ['a', 'b'], ['c', 'd', 'e'], []],
    ['lines interleaved with new ones', ['a', 'b', 'c', 'd'], ['a', 'x', 'c', 'y', 'd', 'b'], [0, 2, 3]],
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

  it('keeps the elements in their new order when lines between kept ones are removed and added', () => {
    const { container, shown, elements } = drawn(['h', 'a', 'b', 'c', 'd', 'e'].map(line));
    patchBlocks(container, shown, ['H', 'a', 'n', 'c', 'e', 'f'].map(line));
    const children = [...container.children];
    expect(children.map((child) => child.textContent)).toEqual(['H', 'a', 'n', 'c', 'e', 'f']);
    expect(children[1]).toBe(elements[1]);
    expect(children[3]).toBe(elements[3]);
    expect(children[4]).toBe(elements[5]);
  });

  it('draws the changed part afresh, still correctly, when it is too long to match line by line', () => {
    const size = Math.ceil(Math.sqrt(MATCH_LIMIT)) + 1;
    const before = Array.from({ length: size }, (_, i) => line(`a${i}`));
    const after = [line('new'), ...before.slice(1, -1), line('end')];
    const { container, shown } = drawn(before);
    patchBlocks(container, shown, after);
    expect(container.innerHTML).toBe(after.join(''));
  });

  it('empties the container for an empty list', () => {
    const { container, shown } = drawn([line('a')]);
    patchBlocks(container, shown, []);
    expect(container.innerHTML).toBe('');
  });
});

describe('commonBlocks', () => {
  it.each([
    ['nothing shown', [], ['a'], [-1]],
    ['nothing next', ['a'], [], []],
    ['equal lists', ['a', 'b'], ['a', 'b'], [0, 1]],
    ['a repeated block matched once each', ['a', 'a'], ['a', 'b', 'a', 'a'], [0, -1, 1, -1]],
    ['the longer of two possible runs', ['a', 'b', 'c', 'd', 'x'], ['x', 'a', 'b', 'c', 'd'], [-1, 0, 1, 2, 3]],
  ])('%s', (_name, shown, next, kept) => {
    expect(commonBlocks(shown, next)).toEqual(kept);
  });

  it('answers null for lists too long to match', () => {
    const size = Math.ceil(Math.sqrt(MATCH_LIMIT)) + 1;
    const list = Array.from({ length: size }, (_, i) => `b${i}`);
    expect(commonBlocks(list, list)).toBeNull();
  });
});
