import { beforeEach, describe, expect, it } from 'vitest';
import { type FakeStream, settle, harnessPerTest } from './testHarness';

const harness = harnessPerTest();
let h: ReturnType<typeof harness>;
beforeEach(() => {
  h = harness();
});

const TRANSCRIPT = 'Headache for two days. No bleed.';

const TEMPLATE_QUESTION = {
  type: 'template_selection_input',
  filtered_templates: [
    { id: 11, name: 'CT Brain plain' },
    { id: 12, name: 'CT Brain contrast' },
  ],
  study_name: 'CT Brain',
  message: 'Choose a template for CT Brain.',
  selector_confidence: 0.5,
  selector_reasoning: 'two candidates',
};

/** A generation that the pipeline stops with a question. */
async function interrupted(question: Record<string, unknown>, extractor?: Record<string, unknown>) {
  h.set({ transcript: TRANSCRIPT, mode: 'report' });
  const done = h.generation.generate();
  await settle();
  const stream = h.reports.last('generateReportStream');
  stream.send('report_id', { report_id: 42 });
  if (extractor) stream.node('extractor', extractor);
  stream.send('interrupt', { report_id: 42, interrupt_data: question });
  await done;
  return stream;
}

const askDetails = () =>
  interrupted(
    { type: 'age_gender_study', missing_fields: ['gender', 'study_name'] },
    { patient_metadata: { age: 61, gender: '*' }, template: { mod_study_name: 'CT Brain' } },
  );

describe('a question from the pipeline', () => {
  it('asks for missing details with what the extractor found', async () => {
    await askDetails();
    const s = h.state();
    expect(s).toMatchObject({ generating: false, progressiveWaiting: false });
    expect(s.interrupt).toEqual({
      reportId: 42,
      data: { type: 'age_gender_study', missing_fields: ['gender', 'study_name'], current_transcript: TRANSCRIPT },
      noted: { age: 61, gender: null, studyName: 'CT Brain' },
    });
    expect(h.deps.invoke).toHaveBeenCalledWith('set_floater_report_mode', { enabled: true });
    expect(h.tracker.interruptShown).toHaveBeenCalledWith(42, 'age_gender_study');
  });

  it('asks for a template with the suggestions', async () => {
    await interrupted(TEMPLATE_QUESTION);
    expect(h.state().interrupt?.data).toMatchObject(TEMPLATE_QUESTION);
    expect(h.tracker.interruptShown).toHaveBeenCalledWith(42, 'template_selection');
  });

  it('still shows the card when the panel cannot be enlarged', async () => {
    h.deps.invoke.mockRejectedValueOnce(new Error('no window'));
    await interrupted(TEMPLATE_QUESTION);
    await settle();
    expect(h.log.error).toHaveBeenCalledWith('Failed to expand for interrupt:', expect.any(Error));
    expect(h.state().interrupt).not.toBeNull();
  });
});

describe('proceeding with the missing details', () => {
  async function proceed(study: string, gender: string): Promise<FakeStream> {
    await askDetails();
    void h.generation.proceedWithDetails(study, gender);
    await settle();
    return h.reports.last('resumeAgeGenderStudyStream');
  }

  it('resumes with the details written before the transcript', async () => {
    const stream = await proceed('CT Brain', 'Male');
    const expected = `Patient is male. Study: CT Brain. ${TRANSCRIPT}`;
    expect(stream.args).toEqual([42, expected]);
    expect(h.state()).toMatchObject({
      transcript: expected,
      lastGeneratedTranscript: expected,
      interrupt: null,
      generating: true,
      progressiveWaiting: true,
      reportText: '',
      stage: null,
      currentReport: {
        report_id: 42,
        status: 'generating',
        patient_metadata: { gender: 'male' },
        template: { mod_study_name: 'CT Brain' },
      },
    });
    expect(h.deps.showPanelEnter).toHaveBeenCalled();
  });

  it('leaves a detail that was not given out of the text', async () => {
    const stream = await proceed('  ', 'female');
    expect(stream.args[1]).toBe(`Patient is female. ${TRANSCRIPT}`);
  });

  it('merges what the extractor reports and reveals and finishes like a generation', async () => {
    const stream = await proceed('CT Brain', 'male');
    stream.node('extractor', { patient_metadata: { age: 61, gender: 'male' }, template: { mod_study_name: 'CT Brain', id: 4 } });
    expect(h.state().currentReport).toMatchObject({ patient_metadata: { age: 61, gender: 'male' }, template: { id: 4, mod_study_name: 'CT Brain' } });
    stream.send('report_shell', { prose: 'CT BRAIN' });
    expect(h.state().reportText).toBe('CT BRAIN');
    stream.node('format_and_store', { restructure_report: 'CT BRAIN\n\nFINDINGS\nNo bleed.' });
    expect(h.state()).toMatchObject({ reportText: 'CT BRAIN\n\nFINDINGS\nNo bleed.', progressiveWaiting: false });
    stream.send('done', { report_id: 42 });
    await settle();
    expect(h.state().generating).toBe(false);
    expect(h.reports.service.getReportVersions).toHaveBeenCalledWith(42, 5);
    expect(h.deps.validateReport).toHaveBeenCalledWith(42);
    expect(h.deps.emitAll).toHaveBeenCalledWith('report-generated');
  });

  it('shows the template card when the resumed pipeline asks for a template', async () => {
    const stream = await proceed('CT Brain', 'male');
    stream.send('interrupt', { report_id: 42, interrupt_data: TEMPLATE_QUESTION });
    await settle();
    expect(h.state().interrupt?.data.type).toBe('template_selection_input');
    expect(h.state()).toMatchObject({ generating: false, progressiveWaiting: false });
  });

  it('logs a failed resume and ends the busy states', async () => {
    const stream = await proceed('CT Brain', 'male');
    stream.fail('gone');
    await settle();
    expect(h.log.error).toHaveBeenCalledWith('Resume stream error:', 'gone');
    expect(h.log.error).toHaveBeenCalledWith('Resume after interrupt failed:', expect.any(Error));
    expect(h.state()).toMatchObject({ generating: false, progressiveWaiting: false });
  });

  it('is ignored when no question is pending', async () => {
    await h.generation.proceedWithDetails('CT Brain', 'male');
    expect(h.reports.service.resumeAgeGenderStudyStream).not.toHaveBeenCalled();
  });
});

describe('choosing a template', () => {
  it.each([
    ['a suggestion', 12, undefined, 'CT Brain contrast', 'suggested'],
    ['a search result', 30, 'MR Brain', 'MR Brain', 'suggested'],
    ['building one with AI', -1, undefined, '', 'ai_generate'],
    ['skip and open blank', 0, undefined, '', 'skip'],
  ])('%s resumes with its id and records the method', async (_name, id, name, recordedName, method) => {
    await interrupted(TEMPLATE_QUESTION);
    void h.generation.chooseTemplate(id, name);
    await settle();
    expect(h.reports.last('resumeTemplateSelectionStream').args).toEqual([42, id]);
    expect(h.tracker.templateManuallySelected).toHaveBeenCalledWith(42, null, id, recordedName, 'CT Brain');
    expect(h.events('template_manually_selected')[0]).toMatchObject({ selected_template_id: id, selection_method: method });
    expect(h.state()).toMatchObject({
      interrupt: null,
      generating: true,
      progressiveWaiting: true,
      reportText: '',
      currentReport: { report_id: 42 },
    });
    expect(h.deps.showPanelEnter).toHaveBeenCalled();
  });

  it('logs a failed resume', async () => {
    await interrupted(TEMPLATE_QUESTION);
    void h.generation.chooseTemplate(11);
    await settle();
    h.reports.last('resumeTemplateSelectionStream').fail('refused');
    await settle();
    expect(h.log.error).toHaveBeenCalledWith('Resume template selection stream error:', 'refused');
    expect(h.log.error).toHaveBeenCalledWith('Resume after template selection failed:', expect.any(Error));
    expect(h.state().generating).toBe(false);
  });
});

describe('cancelling a question', () => {
  it.each([
    ['the details card', askDetails, 'age_gender_study_input'],
    ['the template card', () => interrupted(TEMPLATE_QUESTION), 'template_selection_input'],
  ])('%s returns to expanded mode with no report', async (_name, ask, type) => {
    await ask();
    await h.generation.cancelInterrupt();
    expect(h.tracker.interruptCancelled).toHaveBeenCalledWith(42, type);
    expect(h.state()).toMatchObject({ interrupt: null, currentReport: null, generating: false, progressiveWaiting: false, mode: 'expanded' });
    expect(h.deps.invoke).toHaveBeenLastCalledWith('set_floater_report_mode', { enabled: false });
  });

  it('logs a failed shrink and still leaves the card', async () => {
    await askDetails();
    h.deps.invoke.mockRejectedValueOnce(new Error('no window'));
    await h.generation.cancelInterrupt();
    expect(h.log.error).toHaveBeenCalledWith('Failed to shrink window after cancel:', expect.any(Error));
    expect(h.state()).toMatchObject({ interrupt: null, mode: 'expanded' });
  });
});
