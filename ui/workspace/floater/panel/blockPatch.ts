/**
 * Draws a list of HTML blocks into a container while keeping the elements of the blocks that did
 * not change. A report that streams in grows at its end and changes a few lines at a time; the
 * lines already on screen keep their elements, so the web view lays out and paints only what is
 * new, however long the report has grown.
 */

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
  // The blocks both lists begin with and end with stay; the part between them is replaced.
  let head = 0;
  const common = Math.min(shown.length, next.length);
  while (head < common && shown[head] === next[head]) head += 1;
  let tail = 0;
  while (tail < common - head && shown[shown.length - 1 - tail] === next[next.length - 1 - tail]) tail += 1;

  const removeEnd = shown.length - tail;
  for (let i = removeEnd - 1; i >= head; i -= 1) children[i].remove();
  const added = next.slice(head, next.length - tail);
  if (added.length > 0) {
    const template = container.ownerDocument.createElement('template');
    template.innerHTML = added.join('');
    container.insertBefore(template.content, children[head] ?? null);
  }
  // A block that did not parse into exactly one element would leave the list out of step.
  if (children.length !== next.length) container.innerHTML = next.join('');
  return next;
}
