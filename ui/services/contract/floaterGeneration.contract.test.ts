/**
 * The floating panel's generation controller against the running backend: a generation with its
 * save, versions and validation; a question answered; a section update; a template change.
 */
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { EventTracker } from '../../core/events/eventTracker';
import { reportService } from '../report';
import { loadTemplateChoices } from '../templates';
import { validatorService } from '../validator';
import { resetFloaterState, useFloaterStore } from '../../workspace/floater/floaterState';
import { createFloaterGeneration, type FloaterGeneration } from '../../workspace/floater/generation';
import { fakeSectionRegeneration } from '../../workspace/floater/generation/testHarness';
import { createAccount, useAccount, type Account } from './support';

const DICTATION =
  '58 year old male. CT abdomen and pelvis with contrast. History of right flank pain. ' +
  'Liver is enlarged measuring 17 cm. Left kidney shows a 6 mm calculus. Spleen is normal. No free fluid.';

let account: Account;
let tracker: EventTracker;
let generation: FloaterGeneration;
const emitAll = vi.fn(async () => {});
const updateReport = vi.fn(reportService.updateReport);
const log = { log: vi.fn(), warn: vi.fn(), error: vi.fn() };

const state = () => useFloaterStore.getState();

beforeAll(async () => {
  account = await createAccount();
  await useAccount(account);
  tracker = new EventTracker({ post: () => {}, target: null });
});

afterAll(() => {
  generation?.dispose();
  tracker.dispose();
});

function fresh(): void {
  generation?.dispose();
  resetFloaterState();
  emitAll.mockClear();
  updateReport.mockClear();
  generation = createFloaterGeneration({
    store: { getState: useFloaterStore.getState, setState: useFloaterStore.setState },
    reportService: { ...reportService, updateReport },
    validateReport: (reportId) => validatorService.validateReport({ report_id: reportId }),
    loadTemplateChoices: () => loadTemplateChoices(),
    tracker,
    emitAll,
    invoke: async () => null,
    enterReportMode: async () => true,
    showPanelEnter: () => {},
    engine: { cancelPrewarm: () => {}, canResume: () => false, isRecording: () => false, stopRecording: async () => {} },
    stopRecordingForUpdate: () => {},
    userId: () => account.uid,
    normalize: (text) => text.trim(),
    createSectionRegeneration: fakeSectionRegeneration,
    // The differences are applied at once here; their timing has its own unit tests.
    differenceDisplay: { show: (onEnd) => onEnd(), cancel: () => {} },
    log,
  });
}

/** A generated, saved and validated report from DICTATION. */
async function generatedReport() {
  fresh();
  useFloaterStore.setState({ transcript: DICTATION });
  await generation.generate();
  await vi.waitFor(() => expect(state().versions.length).toBeGreaterThan(0), { timeout: 15_000 });
  await vi.waitFor(() => expect(state().validating).toBe(false));
  return state().currentReport?.report_id ?? 0;
}

describe('floating-panel generation against the running backend', () => {
  it('generates, reveals, saves, fetches the versions and validates', async () => {
    const reportId = await generatedReport();
    const s = state();
    expect(reportId).toBeGreaterThan(0);
    expect(s.generating).toBe(false);
    expect(s.stage).toBe('format_and_store');
    expect(s.currentReport?.template?.id).toBeGreaterThan(0);
    expect(s.currentReport?.patient_metadata).toMatchObject({ age: 58, gender: 'male' });
    expect(s.reportText).toContain('6 mm calculus');
    expect(s.reportText).toBe(s.generatedText);
    expect(updateReport).toHaveBeenCalledWith(reportId, { restructure_report: s.reportText });
    expect(s.versions[0].content).toBe(s.reportText);
    expect(Array.isArray(s.validationResults)).toBe(true);
    expect(s.validationResults.length).toBeGreaterThan(0);
    expect(emitAll).toHaveBeenCalledWith('report-generated');
    expect(log.error).not.toHaveBeenCalled();
  });

  it('asks for the gender, resumes with the answer and finishes the report', async () => {
    fresh();
    useFloaterStore.setState({ transcript: 'CT brain plain. History of headache. No intracranial bleed. Ventricles are normal.' });
    await generation.generate();
    expect(state().interrupt?.data.type).toBe('age_gender_study');
    expect(state().interrupt?.data).toMatchObject({ missing_fields: ['gender'] });

    await generation.proceedWithDetails('CT Brain Plain', 'Female');
    if (state().interrupt?.data.type === 'template_selection_input') await generation.chooseTemplate(0);
    expect(state().interrupt).toBeNull();
    expect(state().transcript.startsWith('Patient is female. Study: CT Brain Plain. CT brain plain.')).toBe(true);
    expect(state().reportText).toContain('bleed');
    expect(state().currentReport?.patient_metadata?.gender).toBe('female');
    await vi.waitFor(() => expect(state().versions.length).toBeGreaterThan(0));
    expect(emitAll).toHaveBeenCalledWith('report-generated');
  });

  it('updates one section from a dictated instruction', async () => {
    const reportId = await generatedReport();
    const before = state().reportText;
    const versionsBefore = state().versions.length;
    useFloaterStore.setState({ transcript: `${DICTATION}; add mild hepatic steatosis to the impression` });
    await generation.surgicalRegenerate();
    const s = state();
    expect(log.error).not.toHaveBeenCalled();
    expect(s.generating).toBe(false);
    expect(s.instructionHistory.at(-1)).toBe('add mild hepatic steatosis to the impression');
    expect(s.displayText).toBeNull();
    expect(s.reportText).not.toBe(before);
    expect(s.reportText.toLowerCase()).toContain('steatosis');
    await vi.waitFor(() => expect(state().versions.length).toBeGreaterThan(versionsBefore));
    expect(reportId).toBe(s.currentReport?.report_id);
  });

  it('regenerates the whole report in another template', async () => {
    const reportId = await generatedReport();
    await generation.loadTemplates();
    const current = state().currentReport?.template?.id;
    const other = state().templates.find((t) => t.id !== current && /abdomen/i.test(t.name)) ?? state().templates.find((t) => t.id !== current);
    expect(other).toBeDefined();
    await generation.changeTemplate(other!.id);
    const s = state();
    expect(s.generating).toBe(false);
    expect(s.regenerationCount).toBe(1);
    expect(s.reportText).not.toBe('');
    expect(s.reportText).toBe(s.generatedText);
    expect(s.currentReport?.report_id).toBe(reportId);
    expect(s.currentReport?.template?.id).toBe(other!.id);
    expect(log.error).not.toHaveBeenCalled();
  });
});
