/**
 * What the report editor does to its document apart from typing: creating the editor, toggling
 * marks on the selection and swapping in a whole new document.
 */
import { createEditor, Editor, Path, Range, Text, Transforms, type Descendant } from 'slate';
import { HistoryEditor, withHistory } from 'slate-history';
import { withReact } from 'slate-react';
import { emptyDocument, type ReportDocument, type ReportMark } from './reportDocument';
import type { ReportSlateEditor } from './slateTypes';

/** An editor with undo history, for the report editor component. */
export function createReportEditor(): ReportSlateEditor {
  return withHistory(withReact(createEditor()));
}

/** True when every leaf the selection covers carries the mark (for a caret: the marks typing would get). */
function selectionHasMark(editor: Editor, mark: ReportMark): boolean {
  const { selection } = editor;
  if (!selection) return false;
  if (Range.isCollapsed(selection)) return Editor.marks(editor)?.[mark] === true;
  const [start, end] = Range.edges(selection);
  let covered = false;
  for (const [leaf, path] of Editor.nodes(editor, { at: selection, match: Text.isText })) {
    // A leaf the selection only touches at its end or start is not part of it.
    const onlyTouchedAtEnd = Path.equals(path, start.path) && start.offset === leaf.text.length && leaf.text.length > 0;
    const onlyTouchedAtStart = Path.equals(path, end.path) && end.offset === 0 && leaf.text.length > 0;
    if (!Path.equals(start.path, end.path) && (onlyTouchedAtEnd || onlyTouchedAtStart)) continue;
    covered = true;
    if (leaf[mark] !== true) return false;
  }
  return covered;
}

/** Whether a mark toggle is drawn pressed; a failure to read the marks counts as not active. */
export function isMarkActive(editor: Editor, mark: ReportMark): boolean {
  try {
    return selectionHasMark(editor, mark);
  } catch (error) {
    console.error('Error checking format active state:', error);
    return false;
  }
}

/**
 * Removes the mark from the selection when it is active there, else sets it. With a selection the
 * leaves are split at its edges; at a caret the mark applies to what is typed next.
 */
export function toggleMark(editor: Editor, mark: ReportMark): void {
  if (isMarkActive(editor, mark)) Editor.removeMark(editor, mark);
  else Editor.addMark(editor, mark, true);
}

/** Whether two nodes hold the same content (types, texts, marks and any other properties). */
function sameContent(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) return Array.isArray(b) && a.length === b.length && a.every((item, index) => sameContent(item, b[index]));
  if (Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  const keysB = Object.keys(b);
  if (keysA.length !== keysB.length) return false;
  return keysA.every((key) => Object.hasOwn(b, key) && sameContent((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/**
 * Puts a whole new document in the editor in one step without normalising in between. Blocks at
 * the start and the end that hold the same content as before stay as they are, and only the
 * blocks between them are removed and inserted: a version that differs from the shown one in a
 * few lines is swapped in by redrawing those lines, however long the report. The undo history is
 * cleared, since its steps belong to the document that was replaced.
 */
export function replaceDocument(editor: Editor, doc: ReportDocument): void {
  const next: readonly Descendant[] = doc.length > 0 ? doc : emptyDocument();
  const shown = editor.children;
  let start = 0;
  while (start < shown.length && start < next.length && sameContent(shown[start], next[start])) start += 1;
  let shownEnd = shown.length;
  let nextEnd = next.length;
  while (shownEnd > start && nextEnd > start && sameContent(shown[shownEnd - 1], next[nextEnd - 1])) {
    shownEnd -= 1;
    nextEnd -= 1;
  }
  Editor.withoutNormalizing(editor, () => {
    Transforms.deselect(editor);
    for (let index = shownEnd - 1; index >= start; index -= 1) {
      Transforms.removeNodes(editor, { at: [index] });
    }
    if (nextEnd > start) Transforms.insertNodes(editor, next.slice(start, nextEnd), { at: [start] });
  });
  if (HistoryEditor.isHistoryEditor(editor)) editor.history = { undos: [], redos: [] };
}
