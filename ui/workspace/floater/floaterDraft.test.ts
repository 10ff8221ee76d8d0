import { beforeEach, describe, expect, it } from 'vitest';
import { DRAFT_STORAGE_KEY, draftOf, readDraft, writeDraft } from './floaterDraft';
import { initialFloaterState } from './floaterState';

describe('the panel draft', () => {
  beforeEach(() => localStorage.clear());

  const withReport = {
    ...initialFloaterState(),
    transcript: 'CT head, no bleed; add small vessel change',
    lastGeneratedTranscript: 'CT head, no bleed',
    currentReport: { report_id: 12, template: { id: 3, mod_study_name: 'CT Brain' } },
    reportText: 'FINDINGS:\nNo bleed.',
    generatedText: 'FINDINGS:\nNo bleed',
    editCount: 2,
  };

  it('brings back the dictation and the report of the same user', () => {
    writeDraft(draftOf(withReport, 'u1', true));
    const draft = readDraft('u1');
    expect(draft).toMatchObject({
      transcript: withReport.transcript,
      lastGeneratedTranscript: 'CT head, no bleed',
      currentReport: { report_id: 12 },
      reportText: 'FINDINGS:\nNo bleed.',
      editCount: 2,
      unsaved: true,
    });
  });

  it("never restores another user's draft", () => {
    writeDraft(draftOf(withReport, 'u1', false));
    expect(readDraft('u2')).toBeNull();
  });

  it('keeps only the dictation while a report is still being generated', () => {
    writeDraft(draftOf({ ...withReport, generating: true }, 'u1', false));
    const draft = readDraft('u1');
    expect(draft?.transcript).toBe(withReport.transcript);
    expect(draft?.currentReport).toBeNull();
    expect(draft?.reportText).toBe('');
  });

  it('an empty page removes the draft', () => {
    writeDraft(draftOf(withReport, 'u1', false));
    writeDraft(draftOf(initialFloaterState(), 'u1', false));
    expect(localStorage.getItem(DRAFT_STORAGE_KEY)).toBeNull();
  });

  it.each([['not json'], [JSON.stringify({ userId: 'u1' })], [JSON.stringify([1, 2])]])('an unreadable draft %s is ignored', (raw) => {
    localStorage.setItem(DRAFT_STORAGE_KEY, raw);
    expect(readDraft('u1')).toBeNull();
  });
});
