import { describe, expect, it } from 'vitest';
import type { QcEditResult, QcSection } from '../../../services/qc';
import { commitIteration, composeQcReport, copyAllText, findSectionBody, sectionView, splitKnownSections } from './qcSections';

describe('splitKnownSections', () => {
  it.each<[string, string, [string, string][]]>([
    ['headers in any case, with or without a colon', 'Findings:\nLungs clear.\n\nimpression\nNormal.', [['FINDINGS', 'Lungs clear.'], ['IMPRESSION', 'Normal.']]],
    ['lines before the first header are ignored', 'CT CHEST\nDr. X\nFINDINGS:\nClear.', [['FINDINGS', 'Clear.']]],
    ['a repeated header keeps its last body', 'FINDINGS:\nold\nIMPRESSION:\nx\nFINDINGS:\nnew', [['IMPRESSION', 'x'], ['FINDINGS', 'new']]],
    ['a colon with spaces and indented headers', '  CLINICAL   INDICATION :  \nCough.', [['CLINICAL INDICATION', 'Cough.']]],
    ['a header with text after it on its line is not a header', 'FINDINGS: lungs clear\nIMPRESSION:\nNormal.', [['IMPRESSION', 'Normal.']]],
    ['unknown capitals are body text', 'FINDINGS:\nLIVER\nNormal.', [['FINDINGS', 'LIVER\nNormal.']]],
    ['an empty section and Windows line ends', 'ADVICE:\r\nVIEW:\r\nPA view.\r\n', [['ADVICE', ''], ['VIEW', 'PA view.']]],
    ['no header at all', 'Lungs are clear.', []],
  ])('%s', (_name, text, expected) => {
    expect([...splitKnownSections(text)]).toEqual(expected);
  });

  it('hands out a copy, so a caller cannot change what the next caller reads', () => {
    const text = 'FINDINGS:\nClear.';
    splitKnownSections(text).set('FINDINGS', 'changed');
    expect(splitKnownSections(text).get('FINDINGS')).toBe('Clear.');
  });
});

describe('findSectionBody', () => {
  const sections = new Map([
    ['FINDINGS', 'Clear.'],
    ['CONCLUSION', ''],
    ['IMPRESSION', 'Normal.'],
    ['PROTOCOL', 'Plain.'],
  ]);
  it.each([
    ['the name itself', 'FINDINGS', 'Clear.'],
    ['the alias of findings', 'OBSERVATIONS', 'Clear.'],
    ['the alias when the name has an empty body', 'CONCLUSION', 'Normal.'],
    ['the alias of technique', 'technique', 'Plain.'],
    ['nothing for an unknown name', 'ADVICE', undefined],
    ['nothing when neither has a body', 'HISTORY', undefined],
  ])('%s', (_name, name, body) => {
    expect(findSectionBody(sections, name)).toBe(body);
  });
});

describe('composeQcReport', () => {
  it.each([
    [
      'known names in their order, then others in theirs, empty bodies as the header alone',
      [
        { name: 'IMPRESSION', body: 'Normal.' },
        { name: 'NOTE', body: 'Extra.' },
        { name: 'FINDINGS', body: 'Clear.' },
        { name: 'ADDENDUM', body: '' },
        { name: 'HISTORY', body: '' },
      ],
      'HISTORY:\n\nFINDINGS:\nClear.\n\nIMPRESSION:\nNormal.\n\nNOTE:\nExtra.\n\nADDENDUM:',
    ],
    ['nothing gives an empty text', [], ''],
  ])('%s', (_name, sections, text) => {
    expect(composeQcReport(sections)).toBe(text);
  });

  it('reads back through splitKnownSections', () => {
    const sections = [
      { name: 'FINDINGS', body: 'Line one.\nLine two.' },
      { name: 'IMPRESSION', body: 'Normal.' },
    ];
    expect([...splitKnownSections(composeQcReport(sections))]).toEqual([
      ['FINDINGS', 'Line one.\nLine two.'],
      ['IMPRESSION', 'Normal.'],
    ]);
  });
});

const result = (sections: QcSection[]): QcEditResult => ({
  request_id: 'req-1',
  sections,
  extras: { change_type: 'replace', execution_path: 'surgical', reason: null },
  critic_passed: true,
  critic_issues: [],
  escalated_to_full: false,
});

describe('commitIteration', () => {
  const source = 'FINDINGS:\nOld findings.\n\nIMPRESSION:\nOld impression.';

  it.each<[string, QcSection[], string[], QcSection[]]>([
    [
      'a rejected change gets its body back and counts as unchanged',
      [
        { name: 'FINDINGS', body: 'New findings.', changed: true },
        { name: 'IMPRESSION', body: 'New impression.', changed: true },
      ],
      ['FINDINGS'],
      [
        { name: 'FINDINGS', body: 'Old findings.', changed: false },
        { name: 'IMPRESSION', body: 'New impression.', changed: true },
      ],
    ],
    [
      'a rejection of a section the source lacks keeps the change',
      [{ name: 'ADVICE', body: 'Follow up.', changed: true }],
      ['ADVICE'],
      [{ name: 'ADVICE', body: 'Follow up.', changed: true }],
    ],
    [
      'a rejection of an unchanged section changes nothing',
      [{ name: 'FINDINGS', body: 'Hand edited.', changed: false }],
      ['FINDINGS'],
      [{ name: 'FINDINGS', body: 'Hand edited.', changed: false }],
    ],
    [
      'the body comes back through the alias',
      [{ name: 'OBSERVATIONS', body: 'New.', changed: true }],
      ['OBSERVATIONS'],
      [{ name: 'OBSERVATIONS', body: 'Old findings.', changed: false }],
    ],
  ])('%s', (_name, sections, rejected, committed) => {
    const out = commitIteration(result(sections), new Set(rejected), source);
    expect(out.sections).toEqual(committed);
    expect(out.text).toBe(composeQcReport(committed));
  });

  it('leaves the result itself alone', () => {
    const sections = [{ name: 'FINDINGS', body: 'New findings.', changed: true }];
    commitIteration(result(sections), new Set(['FINDINGS']), source);
    expect(sections[0]).toEqual({ name: 'FINDINGS', body: 'New findings.', changed: true });
  });
});

describe('sectionView', () => {
  const review = {
    originalSourceReport: 'FINDINGS:\nFirst.\n\nIMPRESSION:\nNormal.',
    sourceReport: 'FINDINGS:\nSecond.\n\nIMPRESSION:\nNormal.',
    rejectedSections: new Set(['FINDINGS']),
  };

  it.each([
    [
      'a rejected change shows the prior body, from the working source',
      { name: 'FINDINGS', body: 'Third.', changed: true },
      { firstPasteBody: 'First.', priorBody: 'Second.', changedFromFirstPaste: true, canReject: true, rejected: true, shownBody: 'Second.' },
    ],
    [
      'an unchanged section equal to the first paste, spaces aside',
      { name: 'IMPRESSION', body: ' Normal.\n', changed: false },
      { firstPasteBody: 'Normal.', priorBody: 'Normal.', changedFromFirstPaste: false, canReject: false, rejected: false, shownBody: ' Normal.\n' },
    ],
    [
      'a result section named OBSERVATIONS compares with the pasted FINDINGS',
      { name: 'OBSERVATIONS', body: 'Third.', changed: true },
      { firstPasteBody: 'First.', priorBody: 'Second.', changedFromFirstPaste: true, canReject: true, rejected: false, shownBody: 'Third.' },
    ],
    [
      'a new section has no prior body and cannot be rejected',
      { name: 'ADVICE', body: 'Follow up.', changed: true },
      { firstPasteBody: undefined, priorBody: undefined, changedFromFirstPaste: false, canReject: false, rejected: false, shownBody: 'Follow up.' },
    ],
  ])('%s', (_name, section, view) => {
    expect(sectionView(section, review)).toEqual(view);
  });

  it('takes the prior body from the first paste when the working source lacks the section', () => {
    const view = sectionView(
      { name: 'HISTORY', body: 'Cough.', changed: true },
      { originalSourceReport: 'HISTORY:\nFever.', sourceReport: 'FINDINGS:\nClear.', rejectedSections: new Set(['HISTORY']) },
    );
    expect(view).toMatchObject({ priorBody: 'Fever.', rejected: true, shownBody: 'Fever.' });
  });
});

describe('copyAllText', () => {
  const review = {
    originalSourceReport: 'FINDINGS:\nOld.\n\nIMPRESSION:\nNormal.',
    sourceReport: 'FINDINGS:\nOld.\n\nIMPRESSION:\nNormal.',
    rejectedSections: new Set(['FINDINGS']),
  };
  const sections = [
    { name: 'FINDINGS', body: 'New.', changed: true },
    { name: 'IMPRESSION', body: 'Abnormal.', changed: true },
  ];

  it.each([
    [true, 'FINDINGS:\nOld.\n\nIMPRESSION:\nAbnormal.'],
    [false, 'Old.\n\nAbnormal.'],
  ])('with headers %s copies the shown bodies', (withHeaders, text) => {
    expect(copyAllText(sections, review, withHeaders)).toBe(text);
  });
});
