import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { CurrentReport } from '../floaterState';
import { DIFFERENCE_DISPLAY_MS, instructionFrom } from './regeneration';
import { settle, harnessPerTest } from './testHarness';

const harness = harnessPerTest();
let h: ReturnType<typeof harness>;
beforeEach(() => {
  h = harness();
});

const REPORT = 'CT BRAIN\n\nFINDINGS:\nNo bleed.\nVentricles normal.\n\nIMPRESSION:\nNormal study.';
const FIRST = 'CT head, no bleed';
const REPORT_42: CurrentReport = { report_id: 42, template: { id: 9, mod_study_name: 'CT Brain' } };

/** A generated report on screen, with more dictation after it. */
function generated(more = '; add small vessel change', report: CurrentReport = REPORT_42) {
  h.set({
    currentReport: report,
    reportText: REPORT,
    generatedText: REPORT,
    transcript: FIRST + more,
    lastGeneratedTranscript: FIRST,
    instructionHistory: [FIRST],
    undoStack: ['older'],
    validationResults: [{ agent_name: 'old', results: [] }],
  });
}

async function startSurgical() {
  const done = h.generation.surgicalRegenerate();
  await settle();
  return { stream: h.reports.last('surgicalRegenerateStream'), done };
}

describe('instructionFrom', () => {
  it.each([
    ['the words after the last generation', 'CT head; add small vessel change', 'CT head', 'add small vessel change'],
    ['separators and spaces trimmed', 'CT head ;;  add this  ', 'CT head', 'add this'],
    ['the whole text when it does not start with the last one', 'MR knee', 'CT head', 'MR knee'],
    ['nothing when nothing was added', 'CT head', 'CT head', ''],
    ['the whole text before any generation', 'CT head', '', 'CT head'],
  ])('%s', (_name, transcript, last, expected) => {
    expect(instructionFrom(transcript, last)).toBe(expected);
  });
});

describe('section regeneration', () => {
  it('sends only the new instruction and notes it', async () => {
    generated();
    const { stream } = await startSurgical();
    expect(stream.args).toEqual(['add small vessel change', 42, 'user-1']);
    expect(h.state()).toMatchObject({
      generating: true,
      surgicalRegenerating: true,
      lastGeneratedTranscript: FIRST + '; add small vessel change',
      instructionHistory: [FIRST, 'add small vessel change'],
      undoStack: [],
      validationResults: [],
      displayText: REPORT,
    });
    expect(h.tracker.transcriptReceived).toHaveBeenCalledWith((FIRST + '; add small vessel change').length, 'CT Brain');
    expect(h.engine.cancelPrewarm).toHaveBeenCalled();
  });

  it('sends the whole transcript when nothing new was dictated', async () => {
    generated('');
    const { stream } = await startSurgical();
    expect(stream.args[0]).toBe(FIRST);
    expect(h.state().instructionHistory).toEqual([FIRST]);
  });

  it('draws the sections as they come, then shows the differences for ten seconds', async () => {
    generated();
    const { stream, done } = await startSurgical();
    stream.send('change_analysis', { execution_path: 'surgical', affected_sections: ['IMPRESSION'] });
    expect(h.state().surgical.regeneratingSections).toEqual(['IMPRESSION']);

    stream.send('section_complete', { section: 'IMPRESSION', content: 'Small vessel change.' });
    expect(h.state().displayText).toBe(REPORT.replace('Normal study.', 'Small vessel change.'));
    expect(h.state().surgical).toMatchObject({ regeneratingSections: [], added: ['Small vessel change.'], removed: ['Normal study.'] });
    expect(h.state().reportText).toBe(REPORT);

    stream.node('format_and_store', { restructure_report: REPORT.replace('Normal study.', 'Small vessel change.') });
    stream.send('done', { report_id: 42 });
    await done;

    expect(h.state()).toMatchObject({ generating: false, surgicalRegenerating: false });
    // The removed line is back at the top of its section while the differences are shown.
    expect(h.state().displayText).toBe(REPORT.replace('Normal study.', 'Normal study.\nSmall vessel change.'));
    expect(h.tracker.reportEdited).toHaveBeenCalledWith(42, ['IMPRESSION']);
    expect(h.posts.some((p) => p.url.endsWith('/api/v1/events'))).toBe(true);
    expect(h.deps.differenceDisplay.show).toHaveBeenCalledWith(expect.any(Function), DIFFERENCE_DISPLAY_MS);
    expect(h.reports.service.getReportVersions).toHaveBeenCalledWith(42, 5);
    expect(h.deps.validateReport).toHaveBeenCalledWith(42);
    expect(h.deps.emitAll).toHaveBeenCalledWith('report-generated');

    await vi.advanceTimersByTimeAsync(DIFFERENCE_DISPLAY_MS - 1);
    expect(h.state().displayText).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(h.state()).toMatchObject({
      displayText: null,
      reportText: REPORT.replace('Normal study.', 'Small vessel change.'),
      surgical: { regeneratingSections: [], added: [], removed: [], workingText: '' },
    });
  });

  it('keeps a section the report did not have yet, from the text the server stored', async () => {
    generated('; add no prior for comparison');
    const { stream, done } = await startSurgical();
    const stored = REPORT + '\n\nCOMPARISON:\nNo prior for comparison.';
    stream.send('change_analysis', { execution_path: 'surgical', affected_sections: ['COMPARISON'] });
    stream.send('section_complete', { section: 'COMPARISON', content: 'No prior for comparison.' });
    stream.node('format_and_store', { restructure_report: stored });
    stream.send('done', { report_id: 42 });
    await done;
    await vi.advanceTimersByTimeAsync(DIFFERENCE_DISPLAY_MS);
    expect(h.state()).toMatchObject({ displayText: null, reportText: stored });
  });

  it('applies the text at once and posts nothing when no section changed', async () => {
    generated();
    const { stream, done } = await startSurgical();
    stream.send('change_analysis', { execution_path: 'no_change', affected_sections: [] });
    stream.send('done', { report_id: 42 });
    await done;
    expect(h.state()).toMatchObject({ displayText: null, reportText: REPORT });
    expect(h.tracker.reportEdited).not.toHaveBeenCalled();
    expect(h.deps.differenceDisplay.show).not.toHaveBeenCalled();
  });

  it('does not apply a difference display to a report that was closed meanwhile', async () => {
    generated();
    const { stream, done } = await startSurgical();
    stream.send('section_complete', { section: 'IMPRESSION', content: 'Changed.' });
    stream.send('done', { report_id: 42 });
    await done;
    h.set({ currentReport: null, reportText: '' });
    await vi.advanceTimersByTimeAsync(DIFFERENCE_DISPLAY_MS);
    expect(h.state().reportText).toBe('');
  });

  it('builds the next regeneration on the text of a difference display still on show', async () => {
    generated();
    const run = await startSurgical();
    run.stream.send('section_complete', { section: 'IMPRESSION', content: 'First change.' });
    run.stream.send('done', { report_id: 42 });
    await run.done;
    h.set({ transcript: h.state().transcript + '; and more' });
    await startSurgical();
    expect(h.deps.createSectionRegeneration).toHaveBeenLastCalledWith(REPORT.replace('Normal study.', 'First change.'), expect.any(Function));
    expect(h.deps.differenceDisplay.cancel).toHaveBeenCalled();
  });

  it('an error clears the surgical state and keeps the report text', async () => {
    generated();
    const { stream, done } = await startSurgical();
    stream.send('change_analysis', { execution_path: 'surgical', affected_sections: ['IMPRESSION'] });
    stream.send('error', {}, { message: 'model down' });
    await done;
    expect(h.log.error).toHaveBeenCalledWith('Surgical regeneration error:', 'model down');
    expect(h.state()).toMatchObject({
      generating: false,
      surgicalRegenerating: false,
      displayText: null,
      reportText: REPORT,
      surgical: { regeneratingSections: [] },
    });
  });

  it('a failed request is logged and never reaches the page', async () => {
    generated();
    const { stream, done } = await startSurgical();
    stream.fail('offline');
    await expect(done).resolves.toBeUndefined();
    expect(h.log.error).toHaveBeenCalledWith('Surgical regeneration failed:', expect.any(Error));
    expect(h.state()).toMatchObject({ generating: false, surgicalRegenerating: false, reportText: REPORT });
  });

  it.each([
    ['there is no report', () => h.set({ currentReport: null })],
    ['the report has no id yet', () => h.set({ currentReport: { report_id: 0 } })],
    ['the transcript is empty', () => h.set({ transcript: ' ' })],
    ['no user is known', () => h.deps.userId.mockReturnValue(null)],
    ['a generation runs', () => h.set({ generating: true })],
  ])('is refused when %s', async (_name, arrange) => {
    generated();
    arrange();
    await h.generation.surgicalRegenerate();
    expect(h.reports.service.surgicalRegenerateStream).not.toHaveBeenCalled();
    expect(h.log.warn).toHaveBeenCalledWith('[Regen] Blocked:', expect.any(String));
  });
});

describe('a full rebuild planned by the server', () => {
  it.each([
    ['the redirect event', (s: ReturnType<typeof h.reports.last>) => s.send('full_rebuild_redirect')],
    ['a full-rebuild plan', (s: ReturnType<typeof h.reports.last>) => s.send('change_analysis', { execution_path: 'full_rebuild', affected_sections: [] })],
  ])('after %s regenerates the whole report in the current template', async (_name, plan) => {
    generated('; use the contrast template');
    const { stream, done } = await startSurgical();
    plan(stream);
    stream.send('done', { report_id: 42 });
    await settle();
    expect(h.reports.service.getReportVersions).not.toHaveBeenCalled();
    expect(h.deps.emitAll).toHaveBeenCalledTimes(1);

    const full = h.reports.last('fullRegenerateStream');
    expect(full.args).toEqual([42, 'user-1', 9]);
    expect(h.state()).toMatchObject({ reportText: '', progressiveWaiting: true, surgicalRegenerating: false, displayText: null, generating: true });
    full.send('report_id', { report_id: 42 });
    full.node('hitl_template', { template: { id: 9, name: 'CT Brain contrast' } });
    expect(h.state().stage).toBe('hitl_template');
    expect(h.state().currentReport?.template).toMatchObject({ id: 9, name: 'CT Brain contrast', mod_study_name: 'CT Brain' });
    full.node('format_and_store', { restructure_report: '## Findings\nRebuilt.' });
    expect(h.state()).toMatchObject({ reportText: 'FINDINGS\nRebuilt.', progressiveWaiting: false });
    full.send('done', { report_id: 42 });
    await done;
    expect(h.state().generating).toBe(false);
    expect(h.reports.service.getReportVersions).toHaveBeenCalledWith(42, 5);
    expect(h.deps.validateReport).toHaveBeenCalledWith(42);
    expect(h.deps.emitAll).toHaveBeenCalledTimes(2);
  });

  it('stops without a template id and keeps the report on screen', async () => {
    generated('; rewrite everything', { report_id: 42, template: { mod_study_name: 'CT Brain' } });
    const { stream, done } = await startSurgical();
    stream.send('full_rebuild_redirect');
    stream.send('done', { report_id: 42 });
    await done;
    expect(h.log.error).toHaveBeenCalledWith('No template ID available for full rebuild');
    expect(h.reports.service.fullRegenerateStream).not.toHaveBeenCalled();
    expect(h.state()).toMatchObject({ reportText: REPORT, progressiveWaiting: false, generating: false });
  });

  it('logs a failed rebuild and puts the previous text back', async () => {
    generated('; rewrite everything');
    const { stream, done } = await startSurgical();
    stream.send('full_rebuild_redirect');
    stream.send('done', { report_id: 42 });
    await settle();
    h.reports.last('fullRegenerateStream').send('error', {}, { message: 'no template' });
    await done;
    expect(h.log.error).toHaveBeenCalledWith('Full rebuild regeneration error:', 'no template');
    expect(h.state()).toMatchObject({ reportText: REPORT, progressiveWaiting: false, generating: false });
  });
});

describe('changing the template', () => {
  it('regenerates the whole report with the chosen template', async () => {
    generated();
    h.set({ regenerationCount: 1, editCount: 5, viewedVersionId: 3 });
    const done = h.generation.changeTemplate(17);
    await settle();
    const full = h.reports.last('fullRegenerateStream');
    expect(full.args).toEqual([42, 'user-1', 17]);
    expect(h.tracker.reportRegenerated).toHaveBeenCalledWith(42, 'full', 'CT Brain');
    expect(h.state()).toMatchObject({
      regenerationCount: 2,
      generating: true,
      progressiveWaiting: true,
      reportText: '',
      viewedVersionId: null,
      undoStack: [],
      validationResults: [],
      stage: null,
    });
    full.node('generator');
    full.node('format_and_store', { restructure_report: 'IMPRESSION\nNew layout.' });
    expect(h.state()).toMatchObject({ reportText: 'IMPRESSION\nNew layout.', generatedText: 'IMPRESSION\nNew layout.', editCount: 0 });
    full.send('done', { report_id: 42 });
    await done;
    expect(h.state().generating).toBe(false);
    expect(h.deps.emitAll).toHaveBeenCalledWith('report-generated');
    expect(h.deps.validateReport).toHaveBeenCalledWith(42);
  });

  it('logs a failed request and puts the previous text back', async () => {
    generated();
    const done = h.generation.changeTemplate(17);
    await settle();
    h.reports.last('fullRegenerateStream').fail('offline');
    await done;
    expect(h.log.error).toHaveBeenCalledWith('Full regeneration error:', 'offline');
    expect(h.log.error).toHaveBeenCalledWith('Full regeneration failed:', expect.any(Error));
    expect(h.state()).toMatchObject({ reportText: REPORT, generating: false, progressiveWaiting: false });
  });

  it.each([
    ['there is no report id', () => h.set({ currentReport: { report_id: 0 } })],
    ['a generation runs', () => h.set({ generating: true })],
  ])('is refused when %s', async (_name, arrange) => {
    generated();
    arrange();
    await h.generation.changeTemplate(17);
    expect(h.reports.service.fullRegenerateStream).not.toHaveBeenCalled();
    expect(h.state().regenerationCount).toBe(0);
  });
});

describe('update report', () => {
  it('runs at once when not recording, on the report tab', async () => {
    generated();
    h.set({ tab: 'dictation' });
    h.generation.requestUpdate(false);
    await settle();
    expect(h.state().tab).toBe('report');
    expect(h.reports.service.surgicalRegenerateStream).toHaveBeenCalledTimes(1);
  });

  it('while recording stops the recording and regenerates once the last words have arrived', async () => {
    generated('');
    h.engine.isRecording.mockReturnValue(true);
    h.generation.requestUpdate(true);
    expect(h.deps.stopRecordingForUpdate).toHaveBeenCalled();
    expect(h.reports.service.surgicalRegenerateStream).not.toHaveBeenCalled();

    h.generation.recordingSettled();
    expect(h.reports.service.surgicalRegenerateStream).not.toHaveBeenCalled();

    h.engine.isRecording.mockReturnValue(false);
    h.set({ transcript: FIRST + '; add small vessel change' });
    h.generation.recordingSettled();
    await settle();
    expect(h.reports.last('surgicalRegenerateStream').args[0]).toBe('add small vessel change');

    // The wish is used up.
    h.generation.recordingSettled();
    expect(h.reports.service.surgicalRegenerateStream).toHaveBeenCalledTimes(1);
  });

  it('does nothing when the transcript equals the last generated one', async () => {
    generated('  ');
    h.generation.requestUpdate(true);
    h.generation.recordingSettled();
    h.generation.requestUpdate(false);
    await settle();
    expect(h.reports.service.surgicalRegenerateStream).not.toHaveBeenCalled();
  });

  it('is ignored while generating', () => {
    generated();
    h.set({ generating: true, tab: 'dictation' });
    h.generation.requestUpdate(true);
    expect(h.deps.stopRecordingForUpdate).not.toHaveBeenCalled();
    expect(h.state().tab).toBe('dictation');
  });
});

describe('regenerate from expanded mode', () => {
  it('stops the recording, enters report mode, then regenerates', async () => {
    generated();
    h.engine.isRecording.mockReturnValue(true);
    void h.generation.regenerateFromExpanded();
    await settle();
    expect(h.engine.stopRecording).toHaveBeenCalled();
    expect(h.deps.enterReportMode).toHaveBeenCalled();
    expect(h.reports.service.surgicalRegenerateStream).toHaveBeenCalledTimes(1);
  });

  it('does not regenerate when report mode could not be entered', async () => {
    generated();
    h.deps.enterReportMode.mockResolvedValueOnce(false);
    await h.generation.regenerateFromExpanded();
    expect(h.log.error).toHaveBeenCalledWith('Failed to enter report mode:', expect.anything());
    expect(h.reports.service.surgicalRegenerateStream).not.toHaveBeenCalled();
  });

  it('is refused while a generation runs', async () => {
    generated();
    h.set({ generating: true });
    await h.generation.regenerateFromExpanded();
    expect(h.log.warn).toHaveBeenCalledWith('[RegenExpanded] Blocked:', 'a generation runs');
    expect(h.deps.enterReportMode).not.toHaveBeenCalled();
  });
});
