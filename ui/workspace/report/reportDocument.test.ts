import { Lexer } from 'marked';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  documentPlainText,
  emptyDocument,
  parseReportText,
  serializeReport,
  type ReportDocument,
  type ReportElement,
  type ReportLeaf,
} from './reportDocument';

const p = (...children: ReportLeaf[]): ReportElement => ({ type: 'p', children });
const h2 = (text: string): ReportElement => ({ type: 'h2', children: [{ text }] });

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('parseReportText', () => {
  it.each([
    { name: 'empty text', text: '', doc: emptyDocument() },
    { name: 'white space only', text: ' \n\t\n ', doc: emptyDocument() },
    { name: 'only an empty element', text: '<b></b>', doc: emptyDocument() },
    { name: 'fences at both ends are dropped', text: '```\nFINDINGS:\nNormal.\n```', doc: [h2('FINDINGS:'), p({ text: 'Normal.' })] },
    {
      name: 'backslash and n become a line break',
      text: 'FINDINGS:\\nNormal.\\n\\nIMPRESSION:\\nClear.',
      doc: [h2('FINDINGS:'), p({ text: 'Normal.' }), h2('IMPRESSION:'), p({ text: 'Clear.' })],
    },
    {
      name: 'a header line keeps its colon as a level-2 heading',
      text: 'FINDINGS:',
      doc: [h2('FINDINGS:')],
    },
    {
      name: 'an indented header without colon is promoted too',
      text: '   CLINICAL INDICATION',
      doc: [h2('CLINICAL INDICATION')],
    },
    { name: 'a numbered capital line stays a paragraph', text: 'IMPRESSION 2', doc: [p({ text: 'IMPRESSION 2' })] },
    {
      name: 'list markers are dropped (dash, bullet, star, number) and the lines stay one paragraph',
      text: '- Liver normal.\n  • Spleen normal.\n* Kidneys normal.\n12. Bladder normal.',
      doc: [p({ text: 'Liver normal.\nSpleen normal.\nKidneys normal.\nBladder normal.' })],
    },
    {
      name: 'separated list lines open as separate paragraphs',
      text: '- Liver normal.\n\n1. Spleen normal.',
      doc: [p({ text: 'Liver normal.' }), p({ text: 'Spleen normal.' })],
    },
    {
      name: 'a listed header line is promoted after its marker goes',
      text: '- FINDINGS:\nNormal.',
      doc: [h2('FINDINGS:'), p({ text: 'Normal.' })],
    },
    {
      name: 'a list the markers step leaves alone is flattened into its items',
      text: '+ First\n+ Second',
      doc: [p({ text: 'First' }), p({ text: 'Second' })],
    },
    {
      name: 'Markdown headings keep their level',
      text: '# Title\n\n#### Sub\n\n###### Small',
      doc: [
        { type: 'h1', children: [{ text: 'Title' }] },
        { type: 'h4', children: [{ text: 'Sub' }] },
        { type: 'h6', children: [{ text: 'Small' }] },
      ],
    },
    {
      name: 'a block quote holds blocks',
      text: '> Quoted line\n> next\n>\n> Second',
      doc: [{ type: 'blockquote', children: [p({ text: 'Quoted line\nnext' }), p({ text: 'Second' })] }],
    },
    {
      name: 'a code block holds one leaf with the code',
      text: 'Before\n\n```\nline one\nline two\n```\n\nAfter',
      doc: [p({ text: 'Before' }), { type: 'code', children: [{ text: 'line one\nline two' }] }, p({ text: 'After' })],
    },
    {
      name: 'a horizontal rule is an hr with one empty leaf',
      text: 'Above\n\n---\n\nBelow',
      doc: [p({ text: 'Above' }), { type: 'hr', children: [{ text: '' }] }, p({ text: 'Below' })],
    },
    {
      name: 'a table stays as its source text',
      text: '| Site | Size |\n|---|---|\n| Liver | 2 cm |',
      doc: [p({ text: '| Site | Size |\n|---|---|\n| Liver | 2 cm |' })],
    },
  ])('$name', ({ text, doc }) => {
    expect(parseReportText(text)).toEqual(doc);
  });

  it.each([
    { name: 'bold', text: 'A **big** one', leaves: [{ text: 'A ' }, { text: 'big', bold: true }, { text: ' one' }] },
    { name: 'italic', text: '*soft*', leaves: [{ text: 'soft', italic: true }] },
    { name: 'bold italic', text: '***both***', leaves: [{ text: 'both', bold: true, italic: true }] },
    { name: 'code span', text: 'Use `T2` here', leaves: [{ text: 'Use ' }, { text: 'T2', code: true }, { text: ' here' }] },
    { name: 'bold code', text: '**`T2`**', leaves: [{ text: 'T2', code: true, bold: true }] },
    { name: 'hard line break', text: 'One  \nTwo', leaves: [{ text: 'One' }, { text: '\n' }, { text: 'Two' }] },
    { name: 'soft line break stays in the text', text: 'One\nTwo', leaves: [{ text: 'One\nTwo' }] },
    { name: 'underline element', text: 'An <u>edit</u>', leaves: [{ text: 'An ' }, { text: 'edit', underline: true }] },
    { name: 'b element', text: '<b>firm</b>', leaves: [{ text: 'firm', bold: true }] },
    { name: 'strong element', text: '<strong>firm</strong>', leaves: [{ text: 'firm', bold: true }] },
    { name: 'em element', text: '<em>soft</em>', leaves: [{ text: 'soft', italic: true }] },
    { name: 'i element', text: '<i>soft</i>', leaves: [{ text: 'soft', italic: true }] },
    { name: 'other element without a mark', text: 'a <span class="x">plain</span>', leaves: [{ text: 'a ' }, { text: 'plain' }] },
    { name: 'nested elements', text: '<u><b>both</b></u>', leaves: [{ text: 'both', bold: true, underline: true }] },
    { name: 'empty element gives nothing', text: 'x <u></u>y', leaves: [{ text: 'x ' }, { text: 'y' }] },
    { name: 'a lone tag gives nothing', text: 'x <br> y', leaves: [{ text: 'x ' }, { text: ' y' }] },
    { name: 'an unclosed tag is dropped, its text kept', text: 'x <u>y', leaves: [{ text: 'x ' }, { text: 'y' }] },
    { name: 'a link keeps its text', text: 'see [the prior](http://x/1)', leaves: [{ text: 'see ' }, { text: 'the prior' }] },
    { name: 'plain text keeps its source', text: 'a \\* b &amp; c', leaves: [{ text: 'a ' }, { text: '\\*' }, { text: ' b &amp; c' }] },
  ])('inline: $name', ({ text, leaves }) => {
    expect(parseReportText(text)).toEqual([{ type: 'p', children: leaves }]);
  });

  it('logs a tokenizer failure and keeps the whole text as one paragraph', () => {
    const failure = new Error('tokenizer stuck');
    vi.spyOn(Lexer, 'lex').mockImplementation(() => {
      throw failure;
    });
    const text = 'FINDINGS:\nNormal.\n\nIMPRESSION:\nClear.';
    expect(parseReportText(text)).toEqual([p({ text })]);
    expect(console.error).toHaveBeenCalledWith('Error parsing markdown:', failure);
  });

  it('falls back to one paragraph per chunk when the tokens cannot be converted', () => {
    vi.spyOn(Lexer, 'lex').mockReturnValue([null] as unknown as ReturnType<typeof Lexer.lex>);
    const text = 'FINDINGS:\nNormal.\n\n \nIMPRESSION:\nClear.\n';
    expect(parseReportText(text)).toEqual([p({ text: 'FINDINGS:\nNormal.' }), p({ text: 'IMPRESSION:\nClear.' })]);
    expect(console.error).toHaveBeenCalledWith('Failed to parse as markdown, falling back to plain text:', expect.any(TypeError));
  });

  it('gives a new empty document each time', () => {
    const first = parseReportText('');
    first[0].children.push({ text: 'changed' });
    expect(parseReportText('')).toEqual([p({ text: '' })]);
  });
});

describe('serializeReport', () => {
  it.each([
    { name: 'plain', leaf: { text: 'word' }, text: 'word' },
    { name: 'bold', leaf: { text: 'word', bold: true }, text: '**word**' },
    { name: 'italic', leaf: { text: 'word', italic: true }, text: '*word*' },
    { name: 'bold italic', leaf: { text: 'word', bold: true, italic: true }, text: '***word***' },
    { name: 'code', leaf: { text: 'T2', code: true }, text: '`T2`' },
    { name: 'bold code keeps the code innermost', leaf: { text: 'T2', code: true, bold: true }, text: '**`T2`**' },
    { name: 'underline outermost', leaf: { text: 'word', bold: true, underline: true }, text: '<u>**word**</u>' },
    { name: 'white space stays outside the markers', leaf: { text: ' two words ', bold: true }, text: '**two words**' },
    { name: 'an empty bold leaf writes nothing', leaf: { text: '', bold: true }, text: '' },
  ])('leaf: $name', ({ leaf, text }) => {
    expect(serializeReport([p(leaf)])).toBe(text);
  });

  it('keeps inner white space of a marked leaf between its neighbours', () => {
    expect(serializeReport([p({ text: 'Mass' }, { text: ' large ', bold: true }, { text: 'here.' })])).toBe('Mass **large** here.');
    expect(serializeReport([p({ text: 'a' }, { text: ' ', bold: true, italic: true }, { text: 'b' })])).toBe('a b');
  });

  it.each([
    { name: 'headings', doc: [1, 2, 3, 4, 5, 6].map((n) => ({ type: `h${n}`, children: [{ text: `H${n}` }] })), text: '# H1\n\n## H2\n\n### H3\n\n#### H4\n\n##### H5\n\n###### H6' },
    { name: 'paragraph and item', doc: [p({ text: 'One' }), { type: 'li', children: [{ text: 'Two' }] }], text: 'One\n\nTwo' },
    { name: 'lists give their inner text', doc: [{ type: 'ul', children: [{ type: 'li', children: [{ text: 'A' }] }, { type: 'li', children: [{ text: 'B' }] }] }], text: 'A\n\nB' },
    { name: 'code block', doc: [{ type: 'code', children: [{ text: 'x = 1\ny = 2' }] }], text: '```\nx = 1\ny = 2\n```' },
    { name: 'rule', doc: [p({ text: 'A' }), { type: 'hr', children: [{ text: '' }] }, p({ text: 'B' })], text: 'A\n\n---\n\nB' },
    { name: 'preformatted gives its text', doc: [{ type: 'pre', children: [{ text: 'raw' }] }], text: 'raw' },
    {
      name: 'a quote is closed before the next block',
      doc: [{ type: 'blockquote', children: [p({ text: 'Line one\nLine two' }), p({ text: 'Three' })] }, p({ text: 'After' })],
      text: '> Line one\n> Line two\n> \n> Three\n\nAfter',
    },
  ])('elements: $name', ({ doc, text }) => {
    expect(serializeReport(doc as ReportDocument)).toBe(text);
  });

  it('logs a failure and joins the plain texts with blank lines', () => {
    const broken = [p({ text: 'First', bold: true }), { type: 'p', children: null }, { type: 'h2', children: [{ text: 'SECOND:' }] }];
    expect(serializeReport(broken as unknown as ReportDocument)).toBe('First\n\n\n\nSECOND:');
    expect(console.error).toHaveBeenCalledWith('Failed to serialize to markdown, falling back to plain text:', expect.any(TypeError));
  });
});

const TYPICAL_REPORT = [
  'CT BRAIN PLAIN',
  '',
  'CLINICAL INDICATION:',
  'Fall, headache.',
  '',
  'TECHNIQUE:',
  'Axial sections without contrast.',
  '',
  'FINDINGS:',
  '- **Brain parenchyma:** No acute infarct or haemorrhage.',
  '- Ventricles: normal in size.',
  '- Calvarium: *no fracture*.',
  '',
  'IMPRESSION:',
  '1. No acute intracranial abnormality.',
  '2. Suggest clinical correlation.',
].join('\n');

describe('loading and saving a report', () => {
  it('gives headers with "## " and blank lines between blocks, and is stable from then on', () => {
    const saved = serializeReport(parseReportText(TYPICAL_REPORT));
    expect(saved).toBe(
      [
        '## CT BRAIN PLAIN',
        '## CLINICAL INDICATION:',
        'Fall, headache.',
        '## TECHNIQUE:',
        'Axial sections without contrast.',
        '## FINDINGS:',
        '**Brain parenchyma:** No acute infarct or haemorrhage.\nVentricles: normal in size.\nCalvarium: *no fracture*.',
        '## IMPRESSION:',
        'No acute intracranial abnormality.\nSuggest clinical correlation.',
      ].join('\n\n'),
    );
    expect(parseReportText(saved)).toEqual(parseReportText(TYPICAL_REPORT));
    expect(serializeReport(parseReportText(saved))).toBe(saved);
  });

  it.each([
    ['bold', { text: 'w', bold: true }],
    ['italic', { text: 'w', italic: true }],
    ['code', { text: 'w', code: true }],
    ['underline', { text: 'w', underline: true }],
    ['bold italic', { text: 'w', bold: true, italic: true }],
    ['bold code', { text: 'w', bold: true, code: true }],
    ['underline italic', { text: 'w', underline: true, italic: true }],
  ])('a %s leaf comes back with its marks', (_, leaf) => {
    const doc = [p({ text: 'a ' }, leaf, { text: ' b' })];
    expect(parseReportText(serializeReport(doc))).toEqual(doc);
  });

  it('handles a 3,000-word report in one pass each way', () => {
    const sentence = 'The liver spleen and kidneys are normal in size and echotexture today.';
    const sections = Array.from({ length: 25 }, (_, s) =>
      [`SECTION ${String.fromCharCode(65 + (s % 26))}:`, ...Array.from({ length: 10 }, () => `- **Note:** ${sentence}`)].join('\n'),
    );
    const text = sections.join('\n\n');
    const doc = parseReportText(text);
    expect(doc.filter((block) => block.type === 'h2')).toHaveLength(25);
    const words = documentPlainText(doc).split(/\s+/).filter(Boolean).length;
    expect(words).toBeGreaterThanOrEqual(3000);
    const saved = serializeReport(doc);
    expect(saved.match(/\*\*Note:\*\*/g)).toHaveLength(250);
    expect(parseReportText(saved)).toEqual(doc);
  });
});

describe('documentPlainText', () => {
  it('joins blocks with line breaks and drops marks', () => {
    const doc: ReportDocument = [
      h2('FINDINGS:'),
      p({ text: 'A ' }, { text: 'bold', bold: true }, { text: ' one.' }),
      { type: 'blockquote', children: [p({ text: 'q1' }), p({ text: 'q2' })] },
    ];
    expect(documentPlainText(doc)).toBe('FINDINGS:\nA bold one.\nq1\nq2');
  });
});
