import { afterEach, describe, expect, it } from 'vitest';
import { normalizeReportText } from './normalizeReportText';
import { SKELETON_ATTRIBUTE, caretOffset, placeCaret, readBodyText } from './readBack';
import { renderReportLines } from './reportLines';

function body(html: string): HTMLDivElement {
  const root = document.createElement('div');
  root.contentEditable = 'true';
  // The test document does not treat editable blocks as focusable by themselves.
  root.tabIndex = 0;
  root.innerHTML = html;
  document.body.append(root);
  return root;
}

afterEach(() => {
  document.body.innerHTML = '';
});

function drawn(text: string): HTMLDivElement {
  return body(renderReportLines(text, [], [], [], []));
}

function setCaret(node: Node, offset: number) {
  const range = document.createRange();
  range.setStart(node, offset);
  range.collapse(true);
  const selection = document.getSelection()!;
  selection.removeAllRanges();
  selection.addRange(range);
}

const PIPELINE = [
  '# CT Brain Plain',
  'Clinical indication: headache',
  '## Findings',
  'The ventricles are **normal** in size.',
  'Liver: normal size',
  '## Impression',
  '- No acute intracranial abnormality.',
].join('\n');

describe('readBodyText', () => {
  it('reads a drawn, normalised report back to the same text', () => {
    const text = normalizeReportText(PIPELINE.replace('# CT Brain Plain', 'CT Brain Plain'));
    expect(text).toContain('**normal**');
    expect(readBodyText(drawn(text))).toBe(text);
  });

  it('reads bold back as double asterisks, and the drawn label bold as plain text', () => {
    const root = drawn('FINDINGS\nLiver: **2 cm** lesion');
    expect(root.querySelectorAll('strong')).toHaveLength(2);
    expect(readBodyText(root)).toBe('FINDINGS\nLiver: **2 cm** lesion');
  });

  it('reads a table back as " | " rows', () => {
    const root = drawn('FINDINGS\nSite    Size\nLiver    2 cm\nNormal otherwise.');
    expect(readBodyText(root)).toBe('FINDINGS\nSite | Size\nLiver | 2 cm\nNormal otherwise.');
    expect(readBodyText(drawn(readBodyText(root)))).toBe('FINDINGS\nSite | Size\nLiver | 2 cm\nNormal otherwise.');
  });

  it('keeps the drawing changes of bullets and impression full stops', () => {
    expect(readBodyText(drawn('FINDINGS\n  • Spleen normal\nIMPRESSION\nNormal study'))).toBe('FINDINGS\nSpleen normal\nIMPRESSION\nNormal study.');
  });

  it.each([
    ['line blocks', '<div>A</div><div>B</div>', 'A\nB'],
    ['an empty line block holding a break', '<div>A</div><div><br></div><div>B</div>', 'A\n\nB'],
    ['breaks inside a block', '<div>A<br>B</div>', 'A\nB'],
    ['text typed before the first block', 'A<div>B</div>', 'A\nB'],
    ['nested blocks', '<div><div>A</div><div>B</div></div>', 'A\nB'],
    ['entities', '<div>a&nbsp;&amp;&nbsp;b &lt;c&gt; &quot;d&quot; &#39;e&#39;</div>', 'a & b <c> "d" \'e\''],
    ['other tags stripped', '<div><span style="color:red">A</span> <i>b</i></div>', 'A b'],
    ['b tags as bold', '<div><b>A</b> b</div>', '**A** b'],
    ['the loading skeleton left out', `<div>A</div><div ${SKELETON_ATTRIBUTE}="" contenteditable="false"><div>OBSERVATION</div></div>`, 'A'],
    ['nothing', '', ''],
  ])('%s', (_name, html, text) => {
    expect(readBodyText(body(html))).toBe(text);
  });
});

describe('caretOffset and placeCaret', () => {
  it.each([
    ['in the first line', (root: HTMLElement) => [root.children[0].firstChild!, 3], 3],
    ['at the start of the second line', (root: HTMLElement) => [root.children[1].firstChild!, 0], 9],
    ['inside bold text', (root: HTMLElement) => [root.children[1].querySelector('strong')!.firstChild!, 2], 15],
    ['on an empty line', (root: HTMLElement) => [root.children[2], 0], 27],
    ['in the last line', (root: HTMLElement) => [root.children[3].firstChild!, 4], 32],
  ] as const)('reads the offset %s', (_name, where, offset) => {
    const text = 'FINDINGS\nA **small** cyst.\n\nNo bleed.';
    const root = drawn(text);
    const [node, at] = where(root) as [Node, number];
    setCaret(node, at);
    expect(caretOffset(root)).toBe(offset);
  });

  it('gives the end of the text when the caret is elsewhere', () => {
    const root = drawn('FINDINGS\nNo bleed.');
    setCaret(document.body, 0);
    expect(caretOffset(root)).toBe('FINDINGS\nNo bleed.'.length);
  });

  it.each([0, 3, 8, 9, 11, 13, 18, 20, 27, 28, 31, 37])('puts the caret back where it read it: offset %i', (offset) => {
    const text = 'FINDINGS\nA **small** cyst.\n\nNo bleed.';
    const root = drawn(text);
    placeCaret(root, offset);
    expect(document.activeElement).toBe(root);
    expect(caretOffset(root)).toBe(Math.min(offset, text.length));
  });

  it('clamps an offset past the end', () => {
    const root = drawn('FINDINGS\nNo bleed.');
    placeCaret(root, 500);
    expect(caretOffset(root)).toBe(18);
  });
});
