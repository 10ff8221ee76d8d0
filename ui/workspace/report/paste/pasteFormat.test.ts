import { describe, expect, it } from 'vitest';
import { buildClipboardReport } from '../../floater/panel/clipboard';
import { PLAIN_TEXT_PROFILE, RICH_TEXT_PROFILE, formatForPaste, previewForPaste, type PasteProfile } from './pasteFormat';

const REPORT = [
  'CT abdomen with contrast',
  '',
  'Findings',
  'Liver: **Normal** in size.',
  '- Simple cyst in the left kidney',
  '',
  'IMPRESSION:',
  'No acute abnormality',
].join('\n');

const TABLED = ['MRI KNEE', 'FINDINGS:', '| Site | Finding |', '|---|---|', '| Medial meniscus | Tear |', 'Small effusion'].join('\n');

const profile = (changes: Partial<PasteProfile>): PasteProfile => ({ ...PLAIN_TEXT_PROFILE, ...changes });

describe('the built-in profiles', () => {
  it.each([
    ['a report with a title, bullets and an impression', REPORT],
    ['a report with a table', TABLED],
    ['headers written with a space before the colon', 'FINDINGS :\nNormal.\nIMPRESSION\nNormal'],
    ['an empty report', ''],
  ])('give the plain and rich forms the panel has always copied: %s', (_name, text) => {
    const today = buildClipboardReport(text);
    expect(formatForPaste(text, PLAIN_TEXT_PROFILE)).toEqual({ plain: today.plain, html: null });
    expect(formatForPaste(text, RICH_TEXT_PROFILE)).toEqual({ plain: today.plain, html: today.html });
  });
});

describe('profile options in plain text', () => {
  it.each<[string, Partial<PasteProfile>, string]>([
    [
      'the default',
      {},
      'CT abdomen with contrast\n\nFINDINGS:\nLiver: Normal in size.\n\nSimple cyst in the left kidney\n\nIMPRESSION:\nNo acute abnormality.',
    ],
    [
      'headings as typed, no colon',
      { headings: 'as-typed', headingColon: false },
      'CT abdomen with contrast\n\nFindings\nLiver: Normal in size.\n\nSimple cyst in the left kidney\n\nIMPRESSION\nNo acute abnormality.',
    ],
    [
      'bold headings with the markers kept',
      { headings: 'bold', keepBoldMarkers: true },
      'CT abdomen with contrast\n\n**Findings:**\nLiver: **Normal** in size.\n\nSimple cyst in the left kidney\n\n**IMPRESSION:**\nNo acute abnormality.',
    ],
    [
      'no blank line between sections, dash bullets',
      { blankLineBetweenSections: false, bullets: '-' },
      'CT abdomen with contrast\nFINDINGS:\nLiver: Normal in size.\n\n- Simple cyst in the left kidney\nIMPRESSION:\nNo acute abnormality.',
    ],
  ])('%s', (_name, changes, expected) => {
    expect(formatForPaste(REPORT, profile(changes)).plain).toBe(expected);
  });

  it('writes CRLF line endings and no lone LF', () => {
    const { plain } = formatForPaste(REPORT, profile({ lineEnding: 'crlf' }));
    expect(plain).toContain('FINDINGS:\r\nLiver: Normal in size.\r\n\r\n');
    expect(plain.replace(/\r\n/g, '')).not.toContain('\n');
  });
});

describe('profile options in rich text', () => {
  const rich = (changes: Partial<PasteProfile>) => formatForPaste(REPORT, { ...RICH_TEXT_PROFILE, ...changes }).html!;

  it.each<[string, Partial<PasteProfile>, string, string | null]>([
    ['bold headings as typed', {}, '<b>Findings:</b>', null],
    ['upper-case headings, not bold', { headings: 'upper' }, 'FINDINGS:', '<b>FINDINGS:</b>'],
    ['headings without the colon', { headingColon: false }, '<b>Findings</b>', 'Findings:'],
    ['bullets written', { bullets: '•' }, '• Simple cyst', null],
  ])('%s', (_name, changes, present, absent) => {
    const html = rich(changes);
    expect(html).toContain(present);
    if (absent !== null) expect(html).not.toContain(absent);
  });

  it('draws bold text bold whatever the plain-text markers option says', () => {
    expect(rich({ keepBoldMarkers: true })).toContain('<strong>Normal</strong>');
    expect(rich({ keepBoldMarkers: false })).toContain('<strong>Normal</strong>');
  });

  it('escapes report text', () => {
    const html = formatForPaste('FINDINGS:\nDensity <10 HU & "fat"', RICH_TEXT_PROFILE).html!;
    expect(html).toContain('Density &lt;10 HU &amp; &quot;fat&quot;');
  });

  it('previews both forms for a plain profile too', () => {
    const preview = previewForPaste(REPORT, PLAIN_TEXT_PROFILE);
    expect(preview.html).toContain('FINDINGS:');
    expect(preview.plain).toBe(formatForPaste(REPORT, PLAIN_TEXT_PROFILE).plain);
  });
});
