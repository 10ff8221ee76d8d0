import { Editor, Node, Transforms, type Descendant } from 'slate';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createReportEditor, isMarkActive, replaceDocument, toggleMark } from './editorCommands';
import { parseReportText, type ReportDocument } from './reportDocument';

function editorWith(doc: ReportDocument) {
  const editor = createReportEditor();
  editor.children = doc as Descendant[];
  return editor;
}

const paragraph = (...children: ReportDocument[number]['children']): ReportDocument[number] => ({ type: 'p', children });

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('toggleMark', () => {
  it('sets the mark on the selected text only, splitting the leaf at the selection edges', () => {
    const editor = editorWith([paragraph({ text: 'Liver is normal.' })]);
    Transforms.select(editor, { anchor: { path: [0, 0], offset: 9 }, focus: { path: [0, 0], offset: 15 } });
    expect(isMarkActive(editor, 'bold')).toBe(false);
    toggleMark(editor, 'bold');
    expect(editor.children).toEqual([paragraph({ text: 'Liver is ' }, { text: 'normal', bold: true }, { text: '.' })]);
    expect(isMarkActive(editor, 'bold')).toBe(true);
  });

  it('removes the mark when the whole selection carries it', () => {
    const editor = editorWith([paragraph({ text: 'Liver is ' }, { text: 'normal', bold: true }, { text: '.' })]);
    Transforms.select(editor, { anchor: { path: [0, 1], offset: 0 }, focus: { path: [0, 1], offset: 6 } });
    toggleMark(editor, 'bold');
    Editor.normalize(editor, { force: true });
    expect(editor.children).toEqual([paragraph({ text: 'Liver is normal.' })]);
  });

  it('sets the mark on all of a selection that carries it only in part', () => {
    const editor = editorWith([paragraph({ text: 'Liver ' }, { text: 'is', italic: true }, { text: ' normal' })]);
    Transforms.select(editor, { anchor: { path: [0, 0], offset: 0 }, focus: { path: [0, 2], offset: 7 } });
    expect(isMarkActive(editor, 'italic')).toBe(false);
    toggleMark(editor, 'italic');
    Editor.normalize(editor, { force: true });
    expect(editor.children).toEqual([paragraph({ text: 'Liver is normal', italic: true })]);
  });

  it('a leaf the selection only touches at its edge does not count', () => {
    const editor = editorWith([paragraph({ text: 'bold', bold: true }, { text: 'plain' }), paragraph({ text: 'more', bold: true })]);
    // From the very end of the bold leaf over the plain one: the selection holds no bold text.
    Transforms.select(editor, { anchor: { path: [0, 0], offset: 4 }, focus: { path: [0, 1], offset: 5 } });
    expect(isMarkActive(editor, 'bold')).toBe(false);
    // Over the plain leaf up to the start of the next paragraph's bold one.
    Transforms.select(editor, { anchor: { path: [0, 1], offset: 0 }, focus: { path: [1, 0], offset: 0 } });
    expect(isMarkActive(editor, 'bold')).toBe(false);
    Transforms.select(editor, { anchor: { path: [0, 0], offset: 0 }, focus: { path: [0, 0], offset: 4 } });
    expect(isMarkActive(editor, 'bold')).toBe(true);
  });

  it('at a caret, the mark applies to what is typed next', () => {
    const editor = editorWith([paragraph({ text: 'Liver' })]);
    Transforms.select(editor, { path: [0, 0], offset: 5 });
    toggleMark(editor, 'bold');
    expect(isMarkActive(editor, 'bold')).toBe(true);
    Editor.insertText(editor, ' normal');
    expect(editor.children).toEqual([paragraph({ text: 'Liver' }, { text: ' normal', bold: true })]);
  });

  it('is not active without a selection', () => {
    const editor = editorWith([paragraph({ text: 'Liver', bold: true })]);
    expect(isMarkActive(editor, 'bold')).toBe(false);
  });

  it('logs a failure to read the marks and counts it as not active', () => {
    const editor = editorWith([paragraph({ text: 'Liver', bold: true })]);
    Transforms.select(editor, { path: [0, 0], offset: 2 });
    const failure = new Error('stale selection');
    vi.spyOn(Editor, 'marks').mockImplementation(() => {
      throw failure;
    });
    expect(isMarkActive(editor, 'bold')).toBe(false);
    expect(console.error).toHaveBeenCalledWith('Error checking format active state:', failure);
  });
});

describe('replaceDocument', () => {
  it('swaps the whole document in one normalising pass and clears the undo history', () => {
    const editor = editorWith(parseReportText('FINDINGS:\nOld text.'));
    Transforms.select(editor, { path: [1, 0], offset: 3 });
    Editor.insertText(editor, ' typed');
    expect(editor.history.undos).toHaveLength(1);
    const onChange = vi.fn();
    editor.onChange = onChange;
    const steps: string[] = [];
    const { apply, normalizeNode } = editor;
    editor.apply = (operation) => {
      steps.push(operation.type);
      apply(operation);
    };
    editor.normalizeNode = (entry, options) => {
      steps.push('normalize');
      normalizeNode(entry, options);
    };

    const next = parseReportText('CLINICAL INDICATION:\nFall.\n\nFINDINGS:\n**New** text.\n\nIMPRESSION:\nClear.');
    replaceDocument(editor, next);

    expect(editor.children).toEqual(next);
    expect(editor.selection).toBeNull();
    expect(editor.history).toEqual({ undos: [], redos: [] });
    // Every removal and insertion happens before the first normalising step.
    const firstNormalize = steps.indexOf('normalize');
    expect(steps.lastIndexOf('insert_node')).toBeLessThan(firstNormalize);
    expect(steps.filter((step) => step === 'remove_node')).toHaveLength(2);
    expect(steps.filter((step) => step === 'insert_node')).toHaveLength(next.length);
  });

  it('an empty document becomes one empty paragraph', () => {
    const editor = editorWith(parseReportText('FINDINGS:\nText.'));
    replaceDocument(editor, []);
    expect(editor.children).toEqual([paragraph({ text: '' })]);
  });

  it('swaps a 3,000-word report', () => {
    const text = Array.from({ length: 60 }, (_, i) => `SECTION ${'ABCDEFGHIJ'[i % 10]}:\n${'word '.repeat(50).trim()}`).join('\n\n');
    const doc = parseReportText(text);
    const editor = editorWith(parseReportText('Short.'));
    replaceDocument(editor, doc);
    expect(editor.children).toHaveLength(120);
    const words = editor.children.flatMap((block) => Node.string(block).split(/\s+/));
    expect(words.filter((word) => word === 'word')).toHaveLength(3000);
  });

  // Lines apart by a blank line are blocks of their own.
  const BASE = 'FINDINGS:\nLiver normal.\n\nSpleen normal.\n\nKidneys normal.\n\nIMPRESSION:\nNo acute findings.';
  it.each([
    ['one changed line in the middle', BASE.replace('Spleen normal.', 'Spleen enlarged.'), 1, 1],
    ['a line added at the end', `${BASE}\n\nFollow-up advised.`, 0, 1],
    ['the last line removed', BASE.replace('\nNo acute findings.', ''), 1, 0],
    ['a section added at the start', `HISTORY:\nPain.\n\n${BASE}`, 0, 2],
    ['the same words in bold', BASE.replace('Spleen normal.', '**Spleen normal.**'), 1, 1],
    ['a line taken out of the middle', BASE.replace('Spleen normal.\n\n', ''), 1, 0],
    ['the same document', BASE, 0, 0],
  ])('%s: only the blocks that differ are removed and inserted', (_name, nextText, removed, inserted) => {
    const editor = editorWith(parseReportText(BASE));
    Transforms.select(editor, { path: [4, 0], offset: 3 });
    Editor.insertText(editor, 'x');
    Editor.deleteBackward(editor);
    const before = [...editor.children];
    const steps: string[] = [];
    const { apply } = editor;
    editor.apply = (operation) => {
      steps.push(operation.type);
      apply(operation);
    };

    const next = parseReportText(nextText);
    replaceDocument(editor, next);

    expect(editor.children).toEqual(next);
    expect(steps.filter((step) => step === 'remove_node')).toHaveLength(removed);
    expect(steps.filter((step) => step === 'insert_node')).toHaveLength(inserted);
    // Blocks that stayed are the very same nodes, so nothing redraws them.
    const kept = editor.children.filter((block) => before.includes(block));
    expect(kept).toHaveLength(next.length - inserted);
    expect(editor.selection).toBeNull();
    expect(editor.history).toEqual({ undos: [], redos: [] });
  });
});
