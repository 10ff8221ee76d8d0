import { describe, expect, it } from 'vitest';
import type { AgentOutput } from '../../../core/records/types';
import { parseReportText, serializeReport } from '../../report/reportDocument';
import {
  canonicalText,
  countOpenResults,
  detailTitle,
  historyLabel,
  instructionPlaceholder,
  isUnsaved,
  regenerateTooltip,
  savedAsMessage,
  toVersionEntry,
  visiblePreview,
  withBareHeaders,
} from './detailModel';

describe('the results count', () => {
  const groups: AgentOutput[] = [
    { agent_name: 'comparison_agent', results: [{ Validity: 'VALID' }, { validity: 'invalid' }] },
    { agent_name: 'missing_desc_agent', results: [{ validity: 'Valid' }, { Validity: 'missing' }] },
    { agent_name: 'obvious_agent', results: [{}] },
    {
      agent_name: 'standard_agent',
      results: [
        { VALIDITY: 'not valid', standard_applied: true },
        { validity: 'valid' },
        { Validity: 'invalid', standard_applied: false },
      ],
    },
    { agent_name: 'clash_agent', results: [{ reason: 'x' }, { reason: 'y' }] },
  ];

  it('leaves out valid results, applied standards and nothing else', () => {
    // comparison 1, missing 1, obvious 1, standard 1, clash 2.
    expect(countOpenResults(groups, [])).toBe(6);
  });

  it.each([
    ['a dismissed clash card', ['clash_agent-4-1'], 5],
    ['a dismissed standard card', ['standard_agent-3-2'], 5],
    ['an id of a result that is not counted anyway', ['comparison_agent-0-0'], 6],
    ['an id naming the wrong group', ['clash_agent-3-1'], 6],
  ])('dismissing %s', (_name, dismissed, expected) => {
    expect(countOpenResults(groups, dismissed)).toBe(expected);
  });

  it('skips a group whose results are not a list', () => {
    expect(countOpenResults([{ agent_name: 'clash_agent', results: null as unknown as [] }], [])).toBe(0);
  });
});

describe('the stream preview', () => {
  it.each([
    ['the marker with an underscore and a colon', 'FINDINGS:\nNormal.\n\nDIAGNOSTIC_TAGS: normal', 'FINDINGS:\nNormal.'],
    ['mixed case without underscore', 'FINDINGS:\nNormal.\n\nDiagnosticTags normal', 'FINDINGS:\nNormal.'],
    ['a blank line holding spaces', 'A\n  \nDIAGNOSTIC_TAGS:x', 'A'],
    ['the word inside a line', 'Seen DIAGNOSTIC_TAGS: in a line', 'Seen DIAGNOSTIC_TAGS: in a line'],
    ['a longer word', 'A\n\nDIAGNOSTIC_TAGSX more', 'A\n\nDIAGNOSTIC_TAGSX more'],
    ['an ordinary next section', 'A\n\nIMPRESSION:', 'A\n\nIMPRESSION:'],
  ])('cuts at %s', (_name, text, shown) => {
    expect(visiblePreview(text)).toBe(shown);
  });

  it.each(['A\n\nDIAG', 'A\n\nDiagnostic_', 'A\n\nDIAGNOSTIC_TAGS', 'A\n\n'])(
    'holds back a tail that may still become the marker: %j',
    (text) => {
      expect(visiblePreview(text)).toBe('A');
    },
  );

  it('shows such a tail once the text is complete', () => {
    expect(visiblePreview('A\n\nDIAG', true)).toBe('A\n\nDIAG');
  });
});

describe('saved or not', () => {
  const stored = 'FINDINGS:\nLiver normal.\n\nIMPRESSION:\nNo acute findings.';

  it('a loaded report is not unsaved although the editor writes headers differently', () => {
    const documentText = serializeReport(parseReportText(stored));
    expect(documentText).not.toBe(stored);
    expect(isUnsaved(false, canonicalText(stored), documentText)).toBe(false);
  });

  it.each([
    ['a changed text', false, 'x', true],
    ['an older version viewed', true, 'x', false],
    ['no saved text yet', false, null, false],
  ])('%s', (_name, viewing, saved, expected) => {
    const savedCanonical = saved === null ? null : canonicalText(stored);
    expect(isUnsaved(viewing, savedCanonical, `${canonicalText(stored)} more`)).toBe(expected);
  });

  it('header marks come off header lines only', () => {
    expect(withBareHeaders('## FINDINGS:\n\nLiver.\n\n## Not a header\n# IMPRESSION')).toBe(
      'FINDINGS:\n\nLiver.\n\n## Not a header\nIMPRESSION',
    );
  });
});

describe('texts of the view', () => {
  it.each([
    [{ title: 'CT Head', study_name: 'S', transcript: 't' }, 'CT Head'],
    [{ title: null, study_name: 'Study', transcript: 't' }, 'Study'],
    [{ title: null, study_name: '', transcript: 'x'.repeat(60) }, 'x'.repeat(50)],
    [{ title: null, study_name: '', transcript: '' }, 'Untitled Report'],
  ])('title of %j', (report, title) => {
    expect(detailTitle(report)).toBe(title);
  });

  it.each([
    [{ version_label: 'Final', version_number: 3 }, 'Saved as Final'],
    [{ version_label: null, version_number: 3 }, 'Saved as Draft 3'],
    [{ version_label: '', version_number: 4 }, 'Saved as Draft 4'],
  ])('after saving %j', (version, message) => {
    expect(savedAsMessage(version)).toBe(message);
  });

  it('a version row takes the report text, else the findings, and counts its words', () => {
    const base = { version_id: 9, version_number: 2, created_at: 'c', updated_at: 'u' };
    expect(toVersionEntry({ ...base, restructure_report: 'a  b\nc', findings: 'zz' })).toMatchObject({
      id: 9,
      version_id: 9,
      template_id: null,
      content: 'a  b\nc',
      word_count: 3,
    });
    expect(toVersionEntry({ ...base, restructure_report: '', findings: 'one two', template_id: 4 })).toMatchObject({
      content: 'one two',
      word_count: 2,
      template_id: 4,
    });
  });

  it.each([
    [true, true, 'Go back to current version to regenerate'],
    [false, true, 'Close Regenerate Panel'],
    [false, false, 'Regenerate Report'],
  ])('regenerate tooltip (viewing %s, open %s)', (viewing, open, text) => {
    expect(regenerateTooltip(viewing, open)).toBe(text);
  });

  it.each([
    [{ initializing: true, recording: true, regenerating: true, hasHistory: true }, 'Initializing microphone...'],
    [{ initializing: false, recording: true, regenerating: true, hasHistory: true }, 'Listening...'],
    [{ initializing: false, recording: false, regenerating: true, hasHistory: false }, 'Regenerating...'],
    [{ initializing: false, recording: false, regenerating: false, hasHistory: true }, 'Speak or type changes to regenerate report...'],
    [{ initializing: false, recording: false, regenerating: false, hasHistory: false }, 'Press record to start or type here...'],
  ])('instruction placeholder %j', (state, text) => {
    expect(instructionPlaceholder(state)).toBe(text);
  });

  it('labels the instruction history', () => {
    expect([0, 1, 2].map(historyLabel)).toEqual(['Original', 'Update 1', 'Update 2']);
  });
});
