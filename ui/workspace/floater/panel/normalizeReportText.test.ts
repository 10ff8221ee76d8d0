import { describe, expect, it } from 'vitest';
import { isGarbledLine, normalizeReportText } from './normalizeReportText';

const LOOPING = 'the liver the liver shows the liver with a normal echotexture overall today';
const RUN_TOGETHER = 'normalLiverNoMassSeenAndSpleenIsNormalWithNoFocalLesionsInTheAbdomen present';

describe('isGarbledLine', () => {
  it.each([
    ['a repeated word pair in a long line', LOOPING, true],
    ['four lower-upper joins in a long line', RUN_TOGETHER, true],
    ['a short line, however repetitive', 'the liver the liver the liver', false],
    ['a long ordinary sentence', 'The liver is normal in size and echotexture with no focal lesion or biliary dilatation.', false],
    ['three joins only', 'aB cD eF and then a long stretch of ordinary words to pass the sixty character mark', false],
    ['eight words only, even when a pair repeats', 'hepatomegaly noted hepatomegaly noted hepatomegaly noted hepatomegalyyyyyyyyy xx', false],
  ])('%s', (_name, line, garbled) => {
    expect(isGarbledLine(line)).toBe(garbled);
  });

  it('counts the pair regardless of case', () => {
    expect(isGarbledLine('The Liver the liver THE LIVER is seen here with some more words to reach sixty')).toBe(true);
  });
});

describe('normalizeReportText', () => {
  it('gives "" for empty input', () => {
    expect(normalizeReportText('')).toBe('');
  });

  it.each([
    ['escaped line breaks', 'CT BRAIN\\n\\nFINDINGS\\nNo bleed', 'CT BRAIN\n\nFINDINGS\nNo bleed'],
    ['a heading becomes a capitalised line after a blank line', 'CT Brain\n## Findings\nNo bleed', 'CT Brain\n\nFINDINGS\nNo bleed'],
    ['strong forms become double asterisks', 'A ***x*** b ___y___ c __z__', 'A **x** b **y** c **z**'],
    ['light marks are reduced to their text', 'A *soft* and _light_ ~~gone~~ `code` word', 'A soft and light gone code word'],
    ['snake_case words and bold are left alone', 'field_name and **bold**', 'field_name and **bold**'],
    ['bullets of every kind', 'A\n- one\n* two\n  + three', 'A\n  • one\n  • two\n  • three'],
    ['numbered lines and quotes', 'A\n12. twelve\n> quoted', 'A\n  12. twelve\n  quoted'],
    ['rules', 'A\n---\nB\n***\nC', `A\n${'─'.repeat(28)}\nB\nC`],
    ['links and images', 'See [the guideline](http://x.y) and ![scan](a.png)', 'See the guideline and scan'],
    ['fences', '```\nFINDINGS\nNo bleed\n```', 'FINDINGS\nNo bleed'],
    ['pipe tables', '| Site | Size |\n|---|:--:|\n| Liver | 2 cm |', 'Site    Size\nLiver    2 cm'],
    ['Windows line breaks', 'FINDINGS\r\nNo bleed', 'FINDINGS\nNo bleed'],
    ['blank runs shrink to one blank line and ends are trimmed', '\n\nA\n\n\n\nB\n\n', 'A\n\nB'],
  ])('%s', (_name, input, expected) => {
    expect(normalizeReportText(input)).toBe(expected);
  });

  it('keeps only the first occurrence of a sentence (spacing and case ignored)', () => {
    const text = 'FINDINGS\nSmall  hypodensity in segment 4.\n\nIMPRESSION\nsmall hypodensity in segment 4.\nNo other lesion.';
    expect(normalizeReportText(text)).toBe('FINDINGS\nSmall  hypodensity in segment 4.\n\nIMPRESSION\nNo other lesion.');
  });

  it('drops garbled lines', () => {
    expect(normalizeReportText(`FINDINGS\n${LOOPING}\nNormal liver.`)).toBe('FINDINGS\nNormal liver.');
  });

  it('removes bullets inside IMPRESSION and CONCLUSION only, up to the next known header', () => {
    const text = [
      'FINDINGS',
      '- Liver normal.',
      'Impression:',
      '- No acute bleed',
      '• Stable cyst',
      'ADVICE',
      '- Follow up',
      'CONCLUSION',
      '‣ Benign',
    ].join('\n');
    expect(normalizeReportText(text)).toBe(
      ['FINDINGS', '  • Liver normal.', 'Impression:', 'No acute bleed', 'Stable cyst', 'ADVICE', '  • Follow up', 'CONCLUSION', 'Benign'].join('\n'),
    );
  });

  it('turns a stored editor text back into the plain form', () => {
    const stored = '## CT BRAIN PLAIN\n\n## FINDINGS:\n\nNo **acute** bleed.\n\n## IMPRESSION:\n\n- Normal study';
    expect(normalizeReportText(stored)).toBe('CT BRAIN PLAIN\n\nFINDINGS:\n\nNo **acute** bleed.\n\nIMPRESSION:\n\nNormal study');
  });

  it('gives a growing text the same result as a fresh one, whatever lines it shares with earlier texts', () => {
    // The same lines, met before in other places (a first line, an impression, a duplicate), read
    // by their new place: what a line becomes on its own never carries its old context along.
    normalizeReportText('- Liver normal.\nIMPRESSION\n- No acute bleed\n## Findings');
    const lines = ['CT ABDOMEN', '## Findings', '- Liver normal.', '- Liver normal.', 'IMPRESSION', '- No acute bleed', '- Liver normal.'];
    const grown = lines.map((_line, i) => normalizeReportText(lines.slice(0, i + 1).join('\n')));
    expect(grown.at(-1)).toBe('CT ABDOMEN\n\nFINDINGS\n  • Liver normal.\nIMPRESSION\nNo acute bleed');
    expect(grown[3]).toBe('CT ABDOMEN\n\nFINDINGS\n  • Liver normal.');
  });
});
