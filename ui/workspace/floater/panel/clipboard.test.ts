import { describe, expect, it } from 'vitest';
import { buildClipboardReport, isClipboardHeader } from './clipboard';

const REPORT = [
  'CT Brain **Plain**',
  '',
  'FINDINGS',
  '  • Liver: normal size',
  'No **focal** lesion.',
  '',
  'IMPRESSION:',
  '• No acute bleed',
].join('\n');

describe('buildClipboardReport', () => {
  it('gives one paragraph per body line, a blank line before each header and closed impression lines', () => {
    expect(buildClipboardReport(REPORT).plain).toBe(
      ['CT Brain Plain', '', 'FINDINGS:', 'Liver: normal size', '', 'No focal lesion.', '', 'IMPRESSION:', 'No acute bleed.'].join('\n'),
    );
  });

  it('writes the same report as HTML in one block with the report font', () => {
    const { html } = buildClipboardReport(REPORT);
    expect(html).toBe(
      `<div style="font-family: Calibri, 'Segoe UI', Arial, sans-serif;">` +
        [
          '<b style="font-size: 14pt;">CT Brain Plain</b>',
          '',
          '<b>FINDINGS:</b>',
          '<b>Liver:</b> normal size',
          '',
          'No <strong>focal</strong> lesion.',
          '',
          '<b>IMPRESSION:</b>',
          'No acute bleed.',
        ].join('<br>') +
        '</div>',
    );
  });

  it('turns a pipe table into an HTML table and rows of four-space-separated cells', () => {
    const text = 'FINDINGS\n| Site | Size |\n|---|---|\n| Liver | **2** cm |\nAfter the table.';
    const { html, plain } = buildClipboardReport(text);
    expect(html).toContain(
      '<table border="1" cellspacing="0" cellpadding="4" style="border-collapse: collapse;">' +
        '<tr><th style="font-weight: bold;">Site</th><th style="font-weight: bold;">Size</th></tr>' +
        '<tr><td>Liver</td><td><strong>2</strong> cm</td></tr></table>',
    );
    expect(plain).toBe('FINDINGS:\nSite    Size\nLiver    2 cm\nAfter the table.');
  });

  it('escapes what the report holds', () => {
    expect(buildClipboardReport('FINDINGS\nSize <5 mm & "x"').html).toContain('Size &lt;5 mm &amp; &quot;x&quot;');
  });

  it('gives empty texts for an empty report', () => {
    expect(buildClipboardReport('').plain).toBe('');
    expect(buildClipboardReport('\n\n').html).toBe(`<div style="font-family: Calibri, 'Segoe UI', Arial, sans-serif;"></div>`);
  });

  it('does not close the sentences of sections after the impression', () => {
    expect(buildClipboardReport('IMPRESSION\nBenign\nAdvice\nFollow up in 6 months').plain).toBe(
      'IMPRESSION:\nBenign.\n\nADVICE:\nFollow up in 6 months',
    );
  });
});

describe('isClipboardHeader', () => {
  it.each([
    ['a known name in any case', 'Findings:', true],
    ['a known name that the body rule would also take', 'CLINICAL HISTORY', true],
    ['capitals with digits and punctuation', 'CT BRAIN, 3D RECON.', true],
    ['capitals longer than 40 characters', 'A'.repeat(41), false],
    ['mixed case', 'No acute bleed', false],
    ['digits only', '2024', false],
  ])('%s', (_name, line, header) => {
    expect(isClipboardHeader(line)).toBe(header);
  });
});
