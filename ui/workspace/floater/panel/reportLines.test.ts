import { describe, expect, it } from 'vitest';
import type { ValidationFlag } from '../../../services/validator';
import { arrangeTableRows, isTableRow, renderReportLines, withClosingPunctuation } from './reportLines';

function draw(text: string, options: { regenerating?: string[]; added?: string[]; removed?: string[]; flags?: ValidationFlag[] } = {}) {
  const root = document.createElement('div');
  root.innerHTML = renderReportLines(text, options.regenerating ?? [], options.added ?? [], options.removed ?? [], options.flags ?? []);
  return root;
}

function flag(id: string, color: ValidationFlag['color'], sentence: string, section = 'FINDINGS'): ValidationFlag {
  return { id, agentName: 'clash_agent', title: 'Clash Detection', color, sentence, section, summary: 's', reasoning: 'r' };
}

const REPORT = ['CT Brain Plain', '', 'FINDINGS', 'Liver: normal size', '  • Gallbladder is normal.', '', 'IMPRESSION', '• No acute bleed'].join('\n');

describe('renderReportLines', () => {
  it('draws nothing for an empty text', () => {
    expect(renderReportLines('', [], [], [], [])).toBe('');
  });

  it('draws a title, headers, hidden blank lines and body lines', () => {
    const root = draw(REPORT);
    const blocks = Array.from(root.children).map((el) => [el.className, el.textContent]);
    expect(blocks).toEqual([
      ['report-title-line', 'CT Brain Plain'],
      ['report-blank-line', ''],
      ['report-section-header', 'FINDINGS'],
      ['report-body-line', 'Liver: normal size'],
      ['report-body-line', 'Gallbladder is normal.'],
      ['report-blank-line', ''],
      ['report-section-header', 'IMPRESSION'],
      ['report-body-line', 'No acute bleed.'],
    ]);
    expect(root.querySelector('.report-blank-line')?.innerHTML).toBe('<br>');
  });

  it('takes as the title only a line before any header', () => {
    const root = draw('FINDINGS\nNo bleed.');
    expect(root.querySelector('.report-title-line')).toBeNull();
  });

  it.each([
    ['plain sentence', 'No acute bleed', 'No acute bleed.'],
    ['already closed', 'Stable cyst!', 'Stable cyst!'],
    ['closed before bold end', '**Acute bleed.**', '**Acute bleed.**'],
    ['bold end', '**Acute bleed**', '**Acute bleed.**'],
    ['ends with a semicolon', 'See below;', 'See below;'],
  ])('closes impression sentences: %s', (_name, line, expected) => {
    expect(withClosingPunctuation(line)).toBe(expected);
  });

  it('closes impression lines only inside IMPRESSION or CONCLUSION', () => {
    const root = draw('FINDINGS\nNo bleed\nCONCLUSION:\n**Acute infarct**\nADVICE\nFollow up');
    const lines = Array.from(root.querySelectorAll('.report-body-line')).map((el) => el.innerHTML);
    expect(lines).toEqual(['No bleed', '<strong>Acute infarct.</strong>', 'Follow up']);
  });

  it.each([
    ['a label line', 'FINDINGS\nLiver: normal size', '<strong class="report-line-label">Liver:</strong> normal size'],
    ['a bold label is not bolded again', 'FINDINGS\n**Liver**: normal', '<strong>Liver</strong>: normal'],
    ['a lower-case label is plain', 'FINDINGS\nliver: normal', 'liver: normal'],
    ['a label of 32 characters is plain', `FINDINGS\nA${'b'.repeat(31)}: x`, `A${'b'.repeat(31)}: x`],
    ['markup is escaped', 'FINDINGS\nSize <5 mm & "stable"', 'Size &lt;5 mm &amp; "stable"'],
  ])('body line: %s', (_name, text, html) => {
    expect(draw(text).querySelector('.report-body-line')?.innerHTML).toBe(html);
  });

  it('escapes quotes in the HTML it writes', () => {
    expect(renderReportLines('FINDINGS\nA "quoted" <b>x</b>', [], [], [], [])).toContain('A &quot;quoted&quot; &lt;b&gt;x&lt;/b&gt;');
  });

  it('marks regenerating sections, added and removed lines', () => {
    const text = 'FINDINGS\nOld line\nNew line\nSame line\nIMPRESSION:\nNormal.';
    const root = draw(text, { regenerating: ['impression'], added: ['New line'], removed: ['Old line'] });
    expect(Array.from(root.children).map((el) => el.className)).toEqual([
      'report-section-header',
      'report-body-line removed-line',
      'report-body-line changed-line',
      'report-body-line',
      'report-section-header regenerating-section-header',
      'report-body-line',
    ]);
  });

  it('skips garbled lines', () => {
    const garbled = 'the liver the liver shows the liver with a normal echotexture overall today';
    expect(draw(`FINDINGS\n${garbled}\nNormal.`).textContent).toBe('FINDINGSNormal.');
  });

  it('puts flag classes and ids on the flagged lines, the most severe colour winning', () => {
    const text = 'FINDINGS\nSmall hypodensity in segment four.\nNormal spleen.\nIMPRESSION\nNo acute finding.';
    const flags = [
      flag('a-0-0', 'yellow', 'small hypodensity in segment four'),
      flag('b-1-0', 'red', 'hypodensity in segment four'),
      flag('c-2-0', 'orange', 'absent sentence', 'IMPRESSION'),
    ];
    const root = draw(text, { flags });
    const flagged = Array.from(root.querySelectorAll('[data-flag-id]')).map((el) => [el.className, el.getAttribute('data-flag-id')]);
    expect(flagged).toEqual([
      ['report-body-line report-flag-line report-flag-red', 'a-0-0,b-1-0'],
      ['report-section-header report-flag-line report-flag-orange', 'c-2-0'],
    ]);
  });

  it('does not put flag classes on a removed line', () => {
    const root = draw('FINDINGS\nSmall hypodensity in segment four.', {
      removed: ['Small hypodensity in segment four.'],
      flags: [flag('a', 'red', 'small hypodensity in segment four')],
    });
    expect(root.querySelector('.removed-line')?.className).toBe('report-body-line removed-line');
  });
});

describe('tables', () => {
  it.each([
    ['cells between bars', 'Site | Size', true],
    ['outer bars', '| Liver | 2 cm |', true],
    ['one cell between bars', '| Liver |', false],
    ['cells three spaces apart', 'Liver    2 cm', true],
    ['two spaces only', 'Liver  2 cm', false],
    ['an ordinary sentence', 'The liver is normal.', false],
    ['empty', '   ', false],
  ])('isTableRow: %s', (_name, line, row) => {
    expect(isTableRow(line)).toBe(row);
  });

  it('draws two consecutive rows as one table, header row first', () => {
    const root = draw('FINDINGS\nSite | Size\nLiver | 2 cm\nNormal otherwise.');
    const table = root.querySelector('table.report-table')!;
    expect(Array.from(table.querySelectorAll('th')).map((c) => c.textContent)).toEqual(['Site', 'Size']);
    expect(Array.from(table.querySelectorAll('tbody td')).map((c) => c.textContent)).toEqual(['Liver', '2 cm']);
    expect(root.querySelector('.report-body-line')?.textContent).toBe('Normal otherwise.');
  });

  it('does not draw a single row as a table', () => {
    expect(draw('FINDINGS\nSite | Size\nNormal.').querySelector('table')).toBeNull();
  });

  it('merges duplicate rows, keeping the fuller one in the first place, and drops rows without letters or digits', () => {
    expect(arrangeTableRows(['Liver | 2 cm', 'Spleen | normal', '-- | --', 'LIVER | 2cm | -', 'liver | 2 cm'])).toEqual([
      ['LIVER', '2cm', '-'],
      ['Spleen', '', 'normal'],
    ]);
  });

  it('moves a header-like row to the top', () => {
    expect(arrangeTableRows(['Liver | 2 cm', 'Region | Measurement'])).toEqual([
      ['Region', 'Measurement'],
      ['Liver', '2 cm'],
    ]);
  });

  it('cuts long rows and pads short ones (a single cell at the end, otherwise before the last cell)', () => {
    expect(arrangeTableRows(['A | B | C', 'One | Two | Three | Four', 'Solo |', 'X | Z'])).toEqual([
      ['A', 'B', '', 'C'],
      ['One', 'Two', 'Three', 'Four'],
      ['Solo', '', '', ''],
      ['X', '', '', 'Z'],
    ]);
  });

  it('escapes table cells, quotes included', () => {
    expect(renderReportLines('Site | "Size"\n<b> | 2 cm', [], [], [], [])).toContain('<th>&quot;Size&quot;</th>');
  });
});
