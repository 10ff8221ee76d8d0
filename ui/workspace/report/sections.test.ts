import { describe, expect, it } from 'vitest';
import { extractSectionBody, isSectionHeaderLine, replaceSection, sectionKey } from './sections';

describe('isSectionHeaderLine', () => {
  it.each([
    ['FINDINGS:', true],
    ['CLINICAL INDICATION', true],
    ['HEAD / NECK', true],
    ['  IMPRESSION:  ', true],
    ['HEAD & NECK (CONTRAST) - AXIAL', true],
    ['ABC', true],
    ['IMPRESSION 2', false],
    ['No acute findings', false],
    ['CT', false],
    // Three characters only with the colon: the minimum is counted without it.
    ['CT:', false],
    ['', false],
    ['   ', false],
    ['---', false],
    ['(/)', false],
    ['FINDINGS::', true],
    ['FINDINGS.', false],
    ['NO ACUTE FINDINGS, STABLE', false],
    ['CAFÉ', false],
    ['**FINDINGS**', false],
  ])('%j → %s', (line, expected) => {
    expect(isSectionHeaderLine(line)).toBe(expected);
  });
});

describe('sectionKey', () => {
  it.each([
    ['Findings:', 'FINDINGS'],
    ['  IMPRESSION  ', 'IMPRESSION'],
    ['FINDINGS :', 'FINDINGS'],
    ['NOTE::', 'NOTE:'],
  ])('%j → %j', (line, key) => {
    expect(sectionKey(line)).toBe(key);
  });
});

const REPORT = [
  'CT BRAIN PLAIN',
  '',
  'CLINICAL INDICATION:',
  'Headache.',
  '',
  'FINDINGS:',
  'No acute intracranial abnormality',
  'Ventricles are normal in size.',
  '',
  'IMPRESSION:',
  'Normal study.',
].join('\n');

describe('extractSectionBody', () => {
  it.each([
    {
      name: 'lines as written up to the next header, blank lines included',
      text: REPORT,
      section: 'findings',
      body: ['No acute intracranial abnormality', 'Ventricles are normal in size.', ''],
    },
    { name: 'the last section runs to the end', text: REPORT, section: 'IMPRESSION:', body: ['Normal study.'] },
    { name: 'a missing section gives nothing', text: REPORT, section: 'TECHNIQUE', body: [] },
    {
      name: 'a repeated header of the same section is skipped and collecting goes on',
      text: 'FINDINGS:\nA\nFindings:\nB\nIMPRESSION:\nC',
      section: 'FINDINGS',
      body: ['A', 'B'],
    },
    {
      name: 'indentation is kept',
      text: 'FINDINGS:\n  • Liver normal.\nIMPRESSION:\nC',
      section: 'FINDINGS',
      body: ['  • Liver normal.'],
    },
  ])('$name', ({ text, section, body }) => {
    expect(extractSectionBody(text, section)).toEqual(body);
  });
});

describe('replaceSection', () => {
  it.each([
    {
      name: 'a body with a mixed-case line is replaced as a whole',
      text: REPORT,
      section: 'FINDINGS',
      body: 'Small left frontal contusion.',
      expected: REPORT.replace('No acute intracranial abnormality\nVentricles are normal in size.\n', 'Small left frontal contusion.'),
    },
    {
      name: 'the last section is replaced to the end of the text',
      text: REPORT,
      section: 'impression',
      body: 'Contusion.\nNo mass effect.',
      expected: REPORT.replace('Normal study.', 'Contusion.\nNo mass effect.'),
    },
    {
      name: 'a text without the section comes back unchanged',
      text: REPORT,
      section: 'COMPARISON',
      body: 'None.',
      expected: REPORT,
    },
    {
      name: 'with two headers of the same name, the body after the second one is replaced',
      text: 'FINDINGS:\nold one\nFINDINGS:\nold two\nIMPRESSION:\nX',
      section: 'FINDINGS',
      body: 'new',
      expected: 'FINDINGS:\nold one\nFINDINGS:\nnew\nIMPRESSION:\nX',
    },
    {
      name: 'a header written with a space before its colon still matches',
      text: 'FINDINGS :\nold\nIMPRESSION:\nX',
      section: 'FINDINGS',
      body: 'new',
      expected: 'FINDINGS :\nnew\nIMPRESSION:\nX',
    },
    {
      name: 'an empty section gets its body',
      text: 'FINDINGS:\nIMPRESSION:\nX',
      section: 'FINDINGS',
      body: 'new',
      expected: 'FINDINGS:\nnew\nIMPRESSION:\nX',
    },
  ])('$name', ({ text, section, body, expected }) => {
    expect(replaceSection(text, section, body)).toBe(expected);
  });

  it('replacing a section with its own body gives the text back', () => {
    const body = extractSectionBody(REPORT, 'FINDINGS').join('\n');
    expect(replaceSection(REPORT, 'FINDINGS', body)).toBe(REPORT);
  });
});
