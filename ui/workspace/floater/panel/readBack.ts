/**
 * Reading an editable report body back into report text, and moving between caret positions in
 * the body and character offsets in that text. All three walk the body the same way, so an offset
 * read with `caretOffset` puts the caret back in the same place with `placeCaret`.
 *
 * Each block (a line `div`, a table row) is one line; a line break tag ends a line unless it is
 * the last thing in its block (the placeholder an editable empty line holds); bold tags become
 * double asterisks; table cells are joined by " | "; the loading skeleton is skipped.
 */

const BLOCK_TAGS: ReadonlySet<string> = new Set([
  'DIV',
  'P',
  'LI',
  'UL',
  'OL',
  'H1',
  'H2',
  'H3',
  'H4',
  'H5',
  'H6',
  'BLOCKQUOTE',
  'PRE',
  'SECTION',
  'ARTICLE',
  'HEADER',
  'FOOTER',
]);

/** Marks the loading skeleton drawn after the body; it is never part of the report text. */
export const SKELETON_ATTRIBUTE = 'data-report-skeleton';

/** The bold that the body draws on its own (a "Label:"), which is not part of the report text. */
const DRAWN_BOLD_CLASS = 'report-line-label';

interface TextPosition {
  node: Text;
  /** Offset of the node's first character in the report text. */
  start: number;
}

interface LinePosition {
  element: Element;
  start: number;
}

interface Stop {
  node: Node;
  offset: number;
}

class BodyWalker {
  private readonly lines: string[] = [];
  private current = '';
  private open = false;
  /** Length of the finished lines, each with its line break. */
  private base = 0;
  private stopped = false;
  readonly texts: TextPosition[] = [];
  readonly lineStarts: LinePosition[] = [];

  constructor(private readonly stop: Stop | null = null) {}

  get text(): string {
    return this.open ? [...this.lines, this.current].join('\n') : this.lines.join('\n');
  }

  /** The length of the text read so far, as it stands at the stop point. */
  get offset(): number {
    if (this.open) return this.base + this.current.length;
    return Math.max(0, this.base - 1);
  }

  private append(text: string, node?: Text): void {
    if (!this.open) this.openLine();
    if (node) this.texts.push({ node, start: this.base + this.current.length });
    this.current += text;
  }

  private openLine(element?: Element): void {
    this.open = true;
    if (element) this.lineStarts.push({ element, start: this.base + this.current.length });
  }

  private endLine(): void {
    if (!this.open) return;
    this.lines.push(this.current);
    this.base += this.current.length + 1;
    this.current = '';
    this.open = false;
  }

  private isStop(node: Node, offset: number): boolean {
    return this.stop !== null && this.stop.node === node && this.stop.offset === offset;
  }

  /** Visits the children of `node`, stopping at the stop point when it lies among them. */
  private children(node: Node, inCell: boolean): void {
    const kids = Array.from(node.childNodes);
    for (let i = 0; i < kids.length && !this.stopped; i += 1) {
      if (this.isStop(node, i)) {
        this.stopped = true;
        return;
      }
      this.visit(kids[i], inCell, i === kids.length - 1);
    }
    if (!this.stopped && this.isStop(node, kids.length)) this.stopped = true;
  }

  visit(node: Node, inCell = false, lastChild = false): void {
    if (this.stopped) return;
    if (node.nodeType === Node.TEXT_NODE) {
      const value = (node.nodeValue ?? '').replace(/\u00a0/g, ' ');
      if (this.stop && this.stop.node === node) {
        this.append(value.slice(0, this.stop.offset), node as Text);
        this.stopped = true;
        return;
      }
      if (value !== '' || this.open) this.append(value, node as Text);
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const element = node as Element;
    if (element.hasAttribute(SKELETON_ATTRIBUTE)) return;
    const tag = element.tagName.toUpperCase();

    if (tag === 'BR') {
      if (inCell) this.append(' ');
      else if (!lastChild) {
        if (!this.open) this.openLine();
        this.endLine();
        this.openLine();
      } else if (!this.open) this.openLine();
      return;
    }
    if (tag === 'TABLE' && !inCell) {
      this.table(element as HTMLTableElement);
      return;
    }
    if ((tag === 'B' || tag === 'STRONG') && !element.classList.contains(DRAWN_BOLD_CLASS) && (element.textContent ?? '') !== '') {
      this.append('**');
      this.children(element, inCell);
      if (!this.stopped) this.append('**');
      return;
    }
    if (BLOCK_TAGS.has(tag) && !inCell) {
      if (this.open && this.current !== '') this.endLine();
      if (!this.open) this.openLine(element);
      this.children(element, inCell);
      if (!this.stopped) this.endLine();
      return;
    }
    this.children(element, inCell);
  }

  private table(table: HTMLTableElement): void {
    // A table starts on a line of its own; an empty line opened just before it (by its block or
    // a line break) is the table's own start, not an extra line.
    if (this.current !== '') this.endLine();
    else this.open = false;
    for (const row of Array.from(table.rows)) {
      if (this.stopped) return;
      this.openLine(row);
      Array.from(row.cells).forEach((cell, c) => {
        if (this.stopped) return;
        if (c > 0) this.append(' | ');
        this.children(cell, true);
      });
      if (!this.stopped) this.endLine();
    }
  }

  run(root: Node): this {
    this.children(root, false);
    return this;
  }
}

/** The report text of a drawn (and possibly edited) body. */
export function readBodyText(root: HTMLElement): string {
  return new BodyWalker().run(root).text;
}

function selectionIn(root: HTMLElement): Selection | null {
  const selection = root.ownerDocument.getSelection();
  if (!selection || selection.rangeCount === 0 || !selection.focusNode) return null;
  return root.contains(selection.focusNode) ? selection : null;
}

/**
 * The caret's offset in the body's report text (each line boundary counts one character). Without
 * a caret in the body, the end of the text.
 */
export function caretOffset(root: HTMLElement): number {
  const selection = selectionIn(root);
  if (!selection || !selection.focusNode) return readBodyText(root).length;
  if (selection.focusNode === root && selection.focusOffset === 0) return 0;
  const walker = new BodyWalker({ node: selection.focusNode, offset: selection.focusOffset }).run(root);
  return walker.offset;
}

/** Puts the caret at `offset` of the body's report text (clamped), and gives the body the focus. */
export function placeCaret(root: HTMLElement, offset: number): void {
  const walker = new BodyWalker().run(root);
  const target = Math.max(0, Math.min(offset, walker.text.length));
  const document = root.ownerDocument;
  const range = document.createRange();

  const length = (entry: TextPosition) => (entry.node.nodeValue ?? '').length;
  const text = walker.texts.find((entry) => target >= entry.start && target <= entry.start + length(entry));
  const line = [...walker.lineStarts].reverse().find((entry) => entry.start <= target);
  // An offset between text nodes (inside a pair of bold markers) goes to the end of the text
  // before it on the same line.
  const before = [...walker.texts].reverse().find((entry) => entry.start <= target && entry.start >= (line?.start ?? 0));
  if (text) range.setStart(text.node, target - text.start);
  else if (before) range.setStart(before.node, length(before));
  else if (line) range.setStart(line.element, 0);
  else {
    range.selectNodeContents(root);
    range.collapse(false);
  }
  range.collapse(true);
  if (document.activeElement !== root) root.focus({ preventScroll: true });
  const selection = document.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}
