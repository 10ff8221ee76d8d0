import { act, fireEvent, render, screen } from '@testing-library/react';
import { Transforms } from 'slate';
import { describe, expect, it, vi } from 'vitest';
import { countWords, createReportEditor, ReportEditor } from './ReportEditor';
import { documentPlainText, parseReportText, type ReportDocument } from './reportDocument';

const REPORT = ['FINDINGS:', '**Liver:** normal.', '', 'IMPRESSION 2', '', '#### Detail'].join('\n');

/** Lets the editor report the changes of the last step (it reports them a microtask later). */
const settle = () => act(async () => {});

describe('ReportEditor', () => {
  it('draws headers, header-like paragraphs and marks', () => {
    // A paragraph (not a heading) whose only text is a header line, as left by editing.
    const doc: ReportDocument = [...parseReportText(REPORT), { type: 'p', children: [{ text: 'COMPARISON' }] }];
    const { container } = render(<ReportEditor value={doc} onChange={() => {}} />);
    expect(screen.getByRole('heading', { level: 2, name: 'FINDINGS:' })).toHaveClass('report-section-header');
    expect(screen.getByRole('heading', { level: 4, name: 'Detail' })).toHaveClass('report-section-header');
    expect(screen.getByText('COMPARISON').closest('p')).toHaveClass('report-section-header');
    expect(screen.getByText('IMPRESSION 2').closest('p')).not.toHaveClass('report-section-header');
    expect(container.querySelector('strong')).toHaveTextContent('Liver:');
    const textbox = screen.getByRole('textbox');
    expect(textbox).toHaveAttribute('spellcheck', 'false');
    expect(textbox).toHaveAttribute('contenteditable', 'true');
  });

  it.each([
    { readOnly: false, placeholder: 'Start typing your report...' },
    { readOnly: true, placeholder: 'Viewing version (read-only)' },
  ])('an empty report shows "$placeholder" (read-only: $readOnly)', async ({ readOnly, placeholder }) => {
    const { container } = render(<ReportEditor value={parseReportText('')} onChange={() => {}} readOnly={readOnly} />);
    expect(await screen.findByText(placeholder)).toBeInTheDocument();
    const editable = container.querySelector('[data-slate-editor]');
    expect(editable).toHaveAttribute('aria-placeholder', placeholder);
    expect(editable).toHaveAttribute('contenteditable', String(!readOnly));
    expect(screen.getByRole('button', { name: 'Bold' })).toHaveProperty('disabled', readOnly);
  });

  it('the bold toggle bolds the selection on mouse-down, keeps the selection and is drawn pressed', async () => {
    const editor = createReportEditor();
    const onChange = vi.fn();
    render(<ReportEditor value={parseReportText('Liver is normal.')} onChange={onChange} editor={editor} />);
    const bold = screen.getByRole('button', { name: 'Bold' });
    expect(bold).toHaveAttribute('aria-pressed', 'false');

    act(() => Transforms.select(editor, { anchor: { path: [0, 0], offset: 9 }, focus: { path: [0, 0], offset: 15 } }));
    // fireEvent answers false when the handler prevented the default, which keeps the focus.
    expect(fireEvent.mouseDown(bold)).toBe(false);
    await settle();

    expect(onChange).toHaveBeenLastCalledWith([
      { type: 'p', children: [{ text: 'Liver is ' }, { text: 'normal', bold: true }, { text: '.' }] },
    ]);
    expect(editor.selection).toEqual({ anchor: { path: [0, 1], offset: 0 }, focus: { path: [0, 1], offset: 6 } });
    expect(bold).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('button', { name: 'Italic' })).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByText('normal').closest('strong')).not.toBeNull();

    // A click that comes from the keyboard toggles too; the click after a pointer press does not.
    fireEvent.click(bold, { detail: 1 });
    expect(bold).toHaveAttribute('aria-pressed', 'true');
    fireEvent.click(bold, { detail: 0 });
    await settle();
    expect(bold).toHaveAttribute('aria-pressed', 'false');
  });

  it('a new value from outside replaces the document without being reported back', async () => {
    const onChange = vi.fn();
    const { rerender } = render(<ReportEditor value={parseReportText('FINDINGS:\nOld.')} onChange={onChange} />);
    rerender(<ReportEditor value={parseReportText('IMPRESSION:\nNew text.')} onChange={onChange} />);
    await settle();
    expect(screen.getByRole('heading', { name: 'IMPRESSION:' })).toBeInTheDocument();
    expect(screen.getByText('New text.')).toBeInTheDocument();
    expect(screen.queryByText('Old.')).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
  });

  it('its own change, passed back in as the value, does not reset the editor', async () => {
    const editor = createReportEditor();
    let value: ReportDocument = parseReportText('Liver normal.');
    const onChange = vi.fn((doc: ReportDocument) => {
      value = doc;
    });
    const { rerender } = render(<ReportEditor value={value} onChange={onChange} editor={editor} />);

    act(() => Transforms.select(editor, { path: [0, 0], offset: 5 }));
    act(() => editor.insertText(' size'));
    await settle();
    expect(onChange).toHaveBeenCalledTimes(1);
    rerender(<ReportEditor value={value} onChange={onChange} editor={editor} />);
    await settle();

    expect(screen.getByText('Liver size normal.')).toBeInTheDocument();
    expect(editor.selection).toEqual({ anchor: { path: [0, 0], offset: 10 }, focus: { path: [0, 0], offset: 10 } });
    expect(editor.history.undos).toHaveLength(1);
    expect(onChange).toHaveBeenCalledTimes(1);

    // The next edit after that is reported again.
    act(() => editor.insertText('!'));
    await settle();
    expect(onChange).toHaveBeenCalledTimes(2);
  });

  it('a parent that keeps passing the same value after typing leaves the typed text alone; a new value still replaces it', async () => {
    const editor = createReportEditor();
    const loaded = parseReportText('Liver normal.');
    const onChange = vi.fn();
    const { rerender } = render(<ReportEditor value={loaded} onChange={onChange} editor={editor} />);

    act(() => Transforms.select(editor, { path: [0, 0], offset: 13 }));
    act(() => editor.insertText(' Spleen normal.'));
    await settle();
    // The parent draws again for another reason, with the value it had.
    rerender(<ReportEditor value={loaded} onChange={onChange} editor={editor} className="busy" />);
    await settle();
    expect(screen.getByText('Liver normal. Spleen normal.')).toBeInTheDocument();
    expect(editor.history.undos).toHaveLength(1);

    rerender(<ReportEditor value={parseReportText('IMPRESSION:\nNo acute findings.')} onChange={onChange} editor={editor} />);
    await settle();
    expect(screen.getByText('No acute findings.')).toBeInTheDocument();
    expect(screen.queryByText('Liver normal. Spleen normal.')).toBeNull();
    // Even the value first given is a new value again once another one came in between.
    rerender(<ReportEditor value={loaded} onChange={onChange} editor={editor} />);
    await settle();
    expect(screen.getByText('Liver normal.')).toBeInTheDocument();
  });
});

describe('countWords', () => {
  it.each([
    ['', 0],
    ['   \n\t', 0],
    ['one', 1],
    ['  Liver   is\nnormal.  ', 3],
    ['FINDINGS:\nNo acute findings.', 4],
  ])('%j has %i words', (text, words) => {
    expect(countWords(text)).toBe(words);
  });

  it('an empty stored report reads 0 words', () => {
    expect(countWords(documentPlainText(parseReportText('')))).toBe(0);
  });
});
