/** What the template editor does to its document apart from typing. */
import { Editor, Element, Node, Path, Transforms, type Descendant } from 'slate';
import type { TemplateDocument, TemplateElement } from '../../../services/templates';

export type TemplateMark = 'bold' | 'italic' | 'underline';

/** Title lines end where they are: Enter after one starts a paragraph of the section. */
const TITLE_TYPES = new Set(['sectionTitle', 'reportTitle', 'reportSubTitle']);

/** The editor framework keeps the document in its own node types; the shapes are the same. */
export const asSlateValue = (doc: TemplateDocument) => doc as unknown as Descendant[];
export const asTemplateDocument = (value: Descendant[]) => value as unknown as TemplateDocument;

export const elementType = (element: Element) => (element as unknown as TemplateElement).type;

export function isMarkActive(editor: Editor, mark: TemplateMark): boolean {
  try {
    return Editor.marks(editor)?.[mark] === true;
  } catch {
    return false;
  }
}

export function toggleMark(editor: Editor, mark: TemplateMark): void {
  if (isMarkActive(editor, mark)) Editor.removeMark(editor, mark);
  else Editor.addMark(editor, mark, true);
}

/** Enter at the end of a title adds an empty paragraph below it instead of a second title. */
export function withTemplateBreaks<T extends Editor>(editor: T): T {
  const { insertBreak } = editor;
  editor.insertBreak = () => {
    const entry = Editor.above(editor, { match: (n) => Element.isElement(n) && TITLE_TYPES.has(elementType(n)) });
    if (!entry || !editor.selection) {
      insertBreak();
      return;
    }
    const [, path] = entry;
    if (!Editor.isEnd(editor, editor.selection.focus, path)) {
      insertBreak();
      return;
    }
    const next = Path.next(path);
    const paragraph = { type: 'p', children: [{ text: '' }] } as unknown as Node;
    Transforms.insertNodes(editor, paragraph, { at: next });
    Transforms.select(editor, Editor.start(editor, next));
  };
  return editor;
}
