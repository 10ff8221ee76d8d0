import { beforeEach, describe, expect, it, vi } from 'vitest';
import { REVEAL_STEP_MS } from './phasedReveal';
import { settle, harnessPerTest } from './testHarness';

const harness = harnessPerTest();
let h: ReturnType<typeof harness>;
beforeEach(() => {
  h = harness();
});

const TRANSCRIPT = 'CT brain. Male 54. No bleed.';

/** Starts a generation from the dictation and waits until its stream runs. */
async function start(transcript = TRANSCRIPT) {
  h.set({ transcript });
  const done = h.generation.generate();
  await settle();
  return { stream: h.reports.last('generateReportStream'), done };
}

describe('starting a generation', () => {
  it('resets the page for a new report and streams the transcript with the user id', async () => {
    h.set({ reportText: 'old', editCount: 3, regenerationCount: 2, undoStack: ['a'], versions: [{ version_id: 1, version_number: 1, created_at: '', content: 'x' }] });
    h.engine.canResume.mockReturnValue(true);
    const { stream } = await start();
    const s = h.state();
    expect(stream.args).toEqual([TRANSCRIPT, 'user-1']);
    expect(s).toMatchObject({
      generating: true,
      progressiveWaiting: true,
      reportText: '',
      lastGeneratedTranscript: TRANSCRIPT,
      instructionHistory: [TRANSCRIPT],
      editCount: 0,
      regenerationCount: 0,
      undoStack: [],
      versions: [],
      stage: null,
      viewedVersionId: null,
      currentReport: { report_id: 0, status: 'generating' },
    });
    expect(h.engine.cancelPrewarm).toHaveBeenCalled();
    expect(h.engine.stopRecording).toHaveBeenCalled();
    expect(h.deps.enterReportMode).toHaveBeenCalled();
    expect(h.tracker.setUserId).toHaveBeenCalledWith('user-1');
    expect(h.tracker.transcriptReceived).toHaveBeenCalledWith(TRANSCRIPT.length);
    expect(h.tracker.reportGenerationStarted).toHaveBeenCalled();
  });

  it.each([
    ['the transcript is empty', () => h.set({ transcript: '   ' })],
    ['no user is known', () => h.deps.userId.mockReturnValue(null)],
    ['a generation runs', () => h.set({ transcript: TRANSCRIPT, generating: true })],
  ])('is refused when %s', async (_name, arrange) => {
    h.set({ transcript: TRANSCRIPT });
    arrange();
    await h.generation.generate();
    expect(h.reports.service.generateReportStream).not.toHaveBeenCalled();
    expect(h.log.warn).toHaveBeenCalledWith('[Generate] Blocked:', expect.any(String));
  });

  it('refuses a second generation while the first one streams', async () => {
    await start();
    await h.generation.generate();
    expect(h.reports.service.generateReportStream).toHaveBeenCalledTimes(1);
  });

  it('does not stop the microphone when nothing records and no session can resume', async () => {
    await start();
    expect(h.engine.stopRecording).not.toHaveBeenCalled();
  });
});

describe('pipeline steps', () => {
  it('moves the stage only forward', async () => {
    const { stream } = await start();
    stream.node('routing');
    stream.node('extractor', { patient_metadata: { age: 54, gender: 'male' }, template: { mod_study_name: 'CT Brain' } });
    expect(h.state().stage).toBe('extractor');
    stream.node('pass2');
    stream.node('context');
    stream.node('unknown_step');
    expect(h.state().stage).toBe('pass2');
  });

  it('names the report once the extractor knows both gender and study', async () => {
    const { stream } = await start();
    stream.send('report_id', { report_id: 42 });
    expect(h.state().currentReport).toEqual({ report_id: 42, status: 'generating' });
    stream.node('extractor', { patient_metadata: { age: 54, gender: 'male' }, template: { mod_study_name: 'CT Brain' } });
    expect(h.state().currentReport).toEqual({
      report_id: 42,
      status: 'generating',
      patient_metadata: { age: 54, gender: 'male' },
      template: { mod_study_name: 'CT Brain' },
    });
  });

  it.each([
    ['the gender is "*"', { age: 54, gender: '*' }, 'CT Brain'],
    ['the study is not mentioned', { age: 54, gender: 'female' }, 'Not Mentioned'],
  ])('keeps the report untitled when %s, until a template step names it', async (_name, patient, study) => {
    const { stream } = await start();
    stream.send('report_id', { report_id: 42 });
    stream.node('extractor', { patient_metadata: patient, template: { mod_study_name: study } });
    expect(h.state().currentReport?.template).toBeUndefined();
    stream.node('hitl_template', { template: { id: 9, name: 'Brain plain', mod_study_name: 'CT Brain' } });
    expect(h.state().currentReport?.template).toEqual({ id: 9, name: 'Brain plain', mod_study_name: 'CT Brain' });
  });

  it('records an automatic template match once the report has an id', async () => {
    const { stream } = await start();
    stream.node('select_template', { template: { id: 3, name: 'Early', selector_confidence: 0.9 } });
    expect(h.tracker.templateAutoMatched).not.toHaveBeenCalled();
    stream.send('report_id', { report_id: 42 });
    stream.node('select_template', { template: { id: 5, name: 'CT Brain default', selector_confidence: 0.95, mod_study_name: 'CT Brain' } });
    expect(h.tracker.templateAutoMatched).toHaveBeenCalledWith(42, 5, 'CT Brain default', 0.95, 'CT Brain');
    stream.node('select_template', { template: { mod_study_name: 'CT Brain' } });
    expect(h.tracker.templateAutoMatched).toHaveBeenLastCalledWith(42, 0, '', 0, 'CT Brain');
  });

  it('ignores token events', async () => {
    const { stream } = await start();
    stream.send('token', { content: 'FINDINGS', node: 'generator' });
    expect(h.state().reportText).toBe('');
  });
});

describe('phased reveal', () => {
  it('shows the shell at once, then one observation line per step in order', async () => {
    const { stream } = await start();
    stream.send('report_shell', { prose: 'CT BRAIN\n\nHISTORY:\nHeadache' });
    expect(h.state()).toMatchObject({
      progressiveWaiting: false,
      stage: 'report_shell',
      reportText: 'CT BRAIN\n\nHISTORY:\nHeadache',
    });
    expect(h.state().phased).toMatchObject({ active: true, loadingSection: 'observation' });

    stream.send('observation_line', { content: 'No bleed.' });
    stream.send('observation_line', { content: '   ' });
    stream.send('observation_line', { content: 'Ventricles normal.' });
    stream.send('observation_line', { content: 'No fracture.' });
    // One line per step, the section header first.
    const shown = () => h.state().reportText.split('\n\n').slice(2).join('\n\n');
    expect(shown()).toBe('OBSERVATIONS:');
    expect(h.state().phased.loadingSection).toBeNull();

    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS - 1);
    expect(shown()).toBe('OBSERVATIONS:');
    await vi.advanceTimersByTimeAsync(1);
    expect(shown()).toBe('OBSERVATIONS:\nNo bleed.');
    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS);
    expect(shown()).toBe('OBSERVATIONS:\nNo bleed.\nVentricles normal.');
    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS);
    expect(shown()).toBe('OBSERVATIONS:\nNo bleed.\nVentricles normal.\nNo fracture.');
    expect(h.state().phased.revealedCount).toBe(4);
  });

  it('reveals a line arriving after the reveal stopped at once', async () => {
    const { stream } = await start();
    stream.send('observation_line', { content: 'One.' });
    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS * 3);
    stream.send('observation_line', { content: 'Two.' });
    expect(h.state().reportText).toBe('OBSERVATIONS:\nOne.\nTwo.');
  });

  it('goes on where it was when the buffer is replaced by the finished sections', async () => {
    const { stream } = await start();
    stream.send('report_shell', { prose: 'CT BRAIN' });
    stream.send('observation_line', { content: 'No bleed.' });
    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS);
    expect(h.state().phased.revealedCount).toBe(2);

    stream.send('observations_done', { prose: 'OBSERVATIONS:\nNo bleed.\nNo fracture.' });
    expect(h.state().phased).toMatchObject({ loadingSection: 'impression', revealedCount: 3 });
    expect(h.state().stage).toBe('observations_done');
    expect(h.state().reportText).toBe('CT BRAIN\n\nOBSERVATIONS:\nNo bleed.\nNo fracture.');

    stream.send('impression_advice', { prose: 'IMPRESSION:\nNormal study.' });
    expect(h.state().phased).toMatchObject({ loadingSection: null, revealedCount: 4 });
    expect(h.state().phased.lineBuffer).toEqual(['OBSERVATIONS:', 'No bleed.', 'No fracture.', '', 'IMPRESSION:', 'Normal study.']);
    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS * 2);
    expect(h.state().reportText).toBe('CT BRAIN\n\nOBSERVATIONS:\nNo bleed.\nNo fracture.\n\nIMPRESSION:\nNormal study.');
  });

  it('shows replaced sections that are no longer than what was already revealed', async () => {
    const { stream } = await start();
    for (const line of ['a.', 'b.', 'c.']) stream.send('observation_line', { content: line });
    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS * 5);
    stream.send('observations_done', { prose: 'OBSERVATIONS:\nAll normal.' });
    expect(h.state().reportText).toBe('OBSERVATIONS:\nAll normal.');
  });

  it('keeps an empty impression out of the buffer', async () => {
    const { stream } = await start();
    stream.send('observations_done', { prose: 'OBSERVATIONS:\nNo bleed.' });
    stream.send('impression_advice', { prose: '  ' });
    expect(h.state().phased.lineBuffer).toEqual(['OBSERVATIONS:', 'No bleed.']);
  });

  it('shows a final text that arrives mid-reveal at once, with no lines left waiting', async () => {
    const { stream } = await start();
    stream.send('report_shell', { prose: 'CT BRAIN' });
    stream.send('observations_done', { prose: 'OBSERVATIONS:\nOne.\nTwo.\nThree.' });
    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS);
    expect(h.state().reportText).toBe('CT BRAIN\n\nOBSERVATIONS:\nOne.');
    stream.node('format_and_store', { restructure_report: '## Findings\nOne. Two. Three.' });
    expect(h.state()).toMatchObject({ generatedText: 'FINDINGS\nOne. Two. Three.', editCount: 0, progressiveWaiting: false });
    expect(h.state().currentReport?.restructure_report).toBe('## Findings\nOne. Two. Three.');
    expect(h.state().reportText).toBe('FINDINGS\nOne. Two. Three.');
    expect(h.state().phased).toMatchObject({ parkedFinalText: null, revealedCount: 4 });
    // No reveal step runs afterwards to draw an older text over it.
    await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS * 5);
    expect(h.state().reportText).toBe('FINDINGS\nOne. Two. Three.');
  });

  it('shows a long backlog of lines in a few larger steps', async () => {
    const { stream } = await start();
    const lines = Array.from({ length: 120 }, (_, i) => `Finding ${i}.`);
    stream.send('observations_done', { prose: ['OBSERVATIONS:', ...lines].join('\n') });
    let steps = 0;
    while (h.state().phased.revealedCount < 121) {
      await vi.advanceTimersByTimeAsync(REVEAL_STEP_MS);
      steps++;
    }
    // The first steps show a tenth of the backlog or so each, the last ones a line or two.
    expect(steps).toBeGreaterThan(10);
    expect(steps).toBeLessThan(60);
    expect(h.state().reportText.split('\n')).toHaveLength(121);
  });

  it('applies a final text at once when nothing is being revealed', async () => {
    const { stream } = await start();
    h.set({ editCount: 4 });
    stream.node('format_and_store', { restructure_report: '## Impression\nNormal.' });
    expect(h.state()).toMatchObject({ reportText: 'IMPRESSION\nNormal.', generatedText: 'IMPRESSION\nNormal.', editCount: 0 });
  });
});

describe('the end of a generation', () => {
  async function finish() {
    const { stream, done } = await start();
    stream.send('report_id', { report_id: 42 });
    stream.node('extractor', { patient_metadata: { age: 54, gender: 'male' }, template: { mod_study_name: 'CT Brain' } });
    stream.node('format_and_store', { restructure_report: 'FINDINGS\nNo bleed.' });
    await vi.advanceTimersByTimeAsync(1200);
    stream.send('done', { report_id: 42 });
    await done;
    return stream;
  }

  it('records the completion, validates, announces and saves the text 500 ms later', async () => {
    h.reports.setVersions([{ version_id: 8, version_number: 1, restructure_report: 'FINDINGS\nNo bleed.', created_at: 't', updated_at: 't' }]);
    await finish();
    expect(h.state().generating).toBe(false);
    expect(h.tracker.reportGenerationCompleted).toHaveBeenCalledWith(42, 1200, 'CT Brain');
    expect(h.deps.emitAll).toHaveBeenCalledWith('report-generated');
    expect(h.deps.validateReport).toHaveBeenCalledWith(42);
    await settle();
    expect(h.state().validationResults).toEqual([{ agent_name: 'checked 42', results: [] }]);
    expect(h.reports.service.updateReport).not.toHaveBeenCalled();

    await vi.advanceTimersByTimeAsync(500);
    expect(h.log.log).toHaveBeenCalledWith('[AUTO-SAVE] persisting generated report');
    expect(h.reports.service.updateReport).toHaveBeenCalledWith(42, { restructure_report: 'FINDINGS\nNo bleed.' });
    expect(h.tracker.reportSaved).toHaveBeenCalledWith(42, false);
    expect(h.reports.service.getReportVersions).toHaveBeenCalledWith(42, 5);
    expect(h.state().versions).toEqual([{ version_id: 8, version_number: 1, created_at: 't', content: 'FINDINGS\nNo bleed.' }]);
  });

  it('logs a failed save and still fetches the versions', async () => {
    h.reports.service.updateReport.mockRejectedValueOnce(new Error('offline'));
    await finish();
    await vi.advanceTimersByTimeAsync(500);
    expect(h.log.error).toHaveBeenCalledWith('[AUTO-SAVE] failed to persist generated report:', expect.any(Error));
    expect(h.tracker.reportSaved).not.toHaveBeenCalled();
    expect(h.reports.service.getReportVersions).toHaveBeenCalled();
  });

  it('only fetches the versions when the text is empty', async () => {
    const { stream, done } = await start();
    stream.send('report_id', { report_id: 42 });
    stream.send('done', { report_id: 42 });
    await done;
    await vi.advanceTimersByTimeAsync(500);
    expect(h.reports.service.updateReport).not.toHaveBeenCalled();
    expect(h.reports.service.getReportVersions).toHaveBeenCalledWith(42, 5);
  });

  it('saves the whole report even when lines were still being revealed, never a cut one', async () => {
    const { stream, done } = await start();
    stream.send('report_id', { report_id: 42 });
    const lines = Array.from({ length: 20 }, (_, i) => `Line ${i}.`);
    stream.send('observations_done', { prose: lines.join('\n') });
    expect(h.state().phased.revealedCount).toBeLessThan(20);
    stream.node('format_and_store', { restructure_report: lines.join('\n') });
    stream.send('done', { report_id: 42 });
    await done;
    await vi.advanceTimersByTimeAsync(500);
    expect(h.reports.service.updateReport).toHaveBeenCalledTimes(1);
    expect(h.reports.service.updateReport).toHaveBeenCalledWith(42, { restructure_report: lines.join('\n') });
  });

  it('does not save over a report that was replaced by a new case in the meantime', async () => {
    await finish();
    h.set({ currentReport: null, reportText: '' });
    await vi.advanceTimersByTimeAsync(500);
    expect(h.reports.service.updateReport).not.toHaveBeenCalled();
  });

  it('does not save after dispose', async () => {
    await finish();
    h.generation.dispose();
    await vi.advanceTimersByTimeAsync(500);
    expect(h.reports.service.updateReport).not.toHaveBeenCalled();
  });

  it('announces a done without a report id but records and saves nothing', async () => {
    const { stream, done } = await start();
    stream.send('done', {});
    await done;
    await vi.advanceTimersByTimeAsync(500);
    expect(h.deps.emitAll).toHaveBeenCalledWith('report-generated');
    expect(h.tracker.reportGenerationCompleted).not.toHaveBeenCalled();
    expect(h.reports.service.updateReport).not.toHaveBeenCalled();
  });
});

describe('failures', () => {
  it('a stream error keeps the partly revealed text and ends the busy states', async () => {
    const { stream, done } = await start();
    stream.send('report_id', { report_id: 42 });
    stream.send('report_shell', { prose: 'CT BRAIN' });
    stream.send('observations_done', { prose: 'OBSERVATIONS:\nOne.\nTwo.' });
    stream.send('error', {}, { message: 'pipeline broke' });
    await done;
    expect(h.state()).toMatchObject({ generating: false, progressiveWaiting: false, reportText: 'CT BRAIN\n\nOBSERVATIONS:' });
    expect(h.state().phased.loadingSection).toBeNull();
    expect(h.tracker.reportGenerationError).toHaveBeenCalledWith(42, 'stream_error');
    expect(h.log.error).toHaveBeenCalledWith('Stream error:', 'pipeline broke');
    expect(h.deps.emitAll).not.toHaveBeenCalled();
  });

  it('a failed request is logged and never reaches the page', async () => {
    const { stream, done } = await start();
    stream.fail('connection refused');
    await expect(done).resolves.toBeUndefined();
    expect(h.log.error).toHaveBeenCalledWith('Stream error:', 'connection refused');
    expect(h.log.error).toHaveBeenCalledWith('Generate report failed:', expect.any(Error));
    expect(h.state()).toMatchObject({ generating: false, progressiveWaiting: false });
  });

  it('a failed validation is logged and ends validating', async () => {
    h.deps.validateReport.mockRejectedValueOnce(new Error('down'));
    h.set({ currentReport: { report_id: 42 } });
    await h.generation.validate();
    expect(h.log.error).toHaveBeenCalledWith('Validation failed:', expect.any(Error));
    expect(h.state().validating).toBe(false);
  });

  it('a failed announcement is only logged', async () => {
    h.deps.emitAll.mockRejectedValue(new Error('no shell'));
    const { stream, done } = await start();
    stream.send('done', { report_id: 42 });
    await done;
    await settle();
    expect(h.log.warn).toHaveBeenCalledWith('Failed to announce the generated report:', expect.any(Error));
  });
});
