/**
 * Draws a list of HTML blocks into a container while keeping the elements of the blocks that did
 * not change. A report that streams in grows at its end and changes a few lines at a time; the
 * lines already on screen keep their elements, so the web view lays out and paints only what is
 * new, however long the report has grown. When the finished report replaces the lines revealed so
 * far, a changed line (a section header named differently, say) does not cost the unchanged lines
 * after it their elements.
 */

/**
 * Above this many line pairs between the changed parts of two lists, the lines between the
 * unchanged beginning and end are drawn afresh instead of being matched one by one (the matching
 * takes time and memory in proportion to the pairs; two 700-line reports stay under it).
 */
export const MATCH_LIMIT = 500_000;

/**
 * For each entry of `next`, the index in `shown` of the equal entry it keeps, or -1 for an entry
 * that is new: a longest run of entries common to both lists, in order. Null when the lists are
 * too long to be matched within `MATCH_LIMIT`.
 */
export function commonBlocks(shown: readonly string[], next: readonly string[]): number[] | null {
  const rows = shown.length;
  const columns = next.length;
  const kept = new Array<number>(columns).fill(-1);
  if (rows === 0 || columns === 0) return kept;
  if (rows * columns > MATCH_LIMIT) return null;
  // Blocks as small numbers, so the table below compares numbers rather than HTML texts.
  const ids = new Map<string, number>();
  const idOf = (block: string) => {
    let id = ids.get(block);
    if (id === undefined) {
      id = ids.size;
      ids.set(block, id);
    }
    return id;
  };
  const a = shown.map(idOf);
  const b = next.map(idOf);
  // common[i][j]: how many entries shown[i..] and next[j..] have in common, row by row.
  const width = columns + 1;
  const common = new Uint32Array((rows + 1) * width);
  for (let i = rows - 1; i >= 0; i -= 1) {
    for (let j = columns - 1; j >= 0; j -= 1) {
      common[i * width + j] =
        a[i] === b[j] ? common[(i + 1) * width + j + 1] + 1 : Math.max(common[(i + 1) * width + j], common[i * width + j + 1]);
    }
  }
  let i = 0;
  let j = 0;
  while (i < rows && j < columns) {
    if (a[i] === b[j]) {
      kept[j] = i;
      i += 1;
      j += 1;
    } else if (common[(i + 1) * width + j] >= common[i * width + j + 1]) {
      i += 1;
    } else {
      j += 1;
    }
  }
  return kept;
}

/**
 * Brings `container` from showing `shown` to showing `next`, where each entry is the HTML of
 * exactly one element. `shown` must describe the container's children as they are; pass null
 * when that is not known (after the user edited the content), and everything is drawn afresh.
 * Answers `next`, to be passed as `shown` to the following call.
 */
export function patchBlocks(container: HTMLElement, shown: readonly string[] | null, next: readonly string[]): readonly string[] {
  const children = container.children;
  if (shown === null || shown.length !== children.length) {
    container.innerHTML = next.join('');
    return next;
  }
  // The blocks both lists begin with and end with stay as they are; only the part between them
  // is matched.
  let head = 0;
  const common = Math.min(shown.length, next.length);
  while (head < common && shown[head] === next[head]) head += 1;
  let tail = 0;
  while (tail < common - head && shown[shown.length - 1 - tail] === next[next.length - 1 - tail]) tail += 1;

  const before: Element[] = [];
  for (let index = head; index < shown.length - tail; index += 1) before.push(children[index]);
  const wanted = next.slice(head, next.length - tail);
  const kept = commonBlocks(shown.slice(head, shown.length - tail), wanted) ?? new Array<number>(wanted.length).fill(-1);

  const staying = new Set<number>();
  for (const index of kept) if (index >= 0) staying.add(index);
  before.forEach((element, index) => {
    if (!staying.has(index)) element.remove();
  });

  const added = wanted.filter((_, index) => kept[index] < 0);
  const fresh: Element[] = [];
  if (added.length > 0) {
    const template = container.ownerDocument.createElement('template');
    template.innerHTML = added.join('');
    fresh.push(...Array.from(template.content.children));
  }
  // A block that did not parse into exactly one element would leave the list out of step.
  if (fresh.length !== added.length) {
    container.innerHTML = next.join('');
    return next;
  }
  // From the last block of the changed part to its first, each goes before the one after it; the
  // kept elements are in order already.
  let after: Element | null = tail > 0 ? children[children.length - tail] : null;
  let nextFresh = fresh.length - 1;
  for (let index = wanted.length - 1; index >= 0; index -= 1) {
    const keptIndex = kept[index];
    const element = keptIndex >= 0 ? before[keptIndex] : fresh[nextFresh--];
    if (keptIndex < 0) container.insertBefore(element, after);
    after = element;
  }
  if (children.length !== next.length) container.innerHTML = next.join('');
  return next;
}
