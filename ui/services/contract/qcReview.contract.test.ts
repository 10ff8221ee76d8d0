import { beforeAll, describe, expect, it } from 'vitest';
import { NetworkError } from '../../core/api';
import { createAccount, useAccount } from './support';
import { qcReviewService, type QcChangeAnalysis, type QcEditResult, type QcPatientInfo, type QcSaveRequest } from '../qc';

const PATIENT: QcPatientInfo = { age: 58, gender: 'M', modality: 'CT', study_name: 'CT Chest Plain', history: '', organs: [] };

const SOURCE = [
  'CLINICAL INDICATION:',
  'Chronic cough.',
  '',
  'FINDINGS:',
  'Lungs are clear. There is a mild pleural effusion on the right.',
  'The heart is normal in size.',
  '',
  'IMPRESSION:',
  'Mild right pleural effusion.',
].join('\n');

/** Runs one edit and collects what the stream said, in order. */
async function edit(source: string, correction: string) {
  const log: string[] = [];
  let result: QcEditResult | undefined;
  let analysis: QcChangeAnalysis | undefined;
  let error: string | undefined;
  let requestId: string | undefined;
  const sections: string[] = [];
  let rejected = false;
  await qcReviewService.editReportStream(
    { patient_info: PATIENT, source_report: source, correction },
    {
      onRequestId: (id) => {
        log.push('request_id');
        requestId = id;
      },
      onChangeAnalysis: (a) => {
        log.push('change_analysis');
        analysis = a;
      },
      onSectionComplete: (name) => {
        log.push('section_complete');
        sections.push(name);
      },
      onDone: (r) => {
        log.push('done');
        result = r;
      },
      onError: (message) => {
        log.push('error');
        error = message;
      },
    },
  ).catch(() => {
    rejected = true;
  });
  return { log, result, analysis, error, requestId, sections, rejected };
}

describe('QC review against the backend', () => {
  beforeAll(async () => {
    await useAccount(await createAccount('qc_reviewer'));
  });

  it('parses the section structure of a paste', async () => {
    const parsed = await qcReviewService.parseSourceReport(SOURCE);
    expect(parsed.sections.map((s) => s.name)).toEqual(['CLINICAL INDICATION', 'FINDINGS', 'IMPRESSION']);
    expect(parsed.sections[2].body).toBe('Mild right pleural effusion.');
  });

  it('edits only the section a correction names, then saves it into history and statistics', async () => {
    const run = await edit(SOURCE, 'change mild to moderate in the impression');
    expect(run.error).toBeUndefined();
    expect(run.rejected).toBe(false);
    expect(run.log[0]).toBe('request_id');
    expect(run.log[1]).toBe('change_analysis');
    expect(run.log[run.log.length - 1]).toBe('done');
    const result = run.result!;
    expect(result.request_id).toBe(run.requestId);
    expect(run.analysis?.affected_sections).toEqual(['IMPRESSION']);
    expect(run.sections).toEqual(['IMPRESSION']);
    const byName = new Map(result.sections.map((s) => [s.name, s]));
    expect(byName.get('IMPRESSION')).toEqual({ name: 'IMPRESSION', body: 'Moderate right pleural effusion.', changed: true });
    expect(byName.get('FINDINGS')?.changed).toBe(false);
    expect(result.extras.execution_path).toBe(run.analysis?.execution_path);
    expect(result.escalated_to_full).toBe(false);

    const before = await qcReviewService.getStats();
    const request: QcSaveRequest = {
      request_id: result.request_id,
      patient_info: PATIENT,
      source_report: SOURCE,
      original_source_report: SOURCE,
      edit_dictation: 'change mild to moderate in the impression',
      edited_report: 'IMPRESSION:\nModerate right pleural effusion.',
      edited_sections: result.sections,
      rejected_sections: ['FINDINGS'],
      iterations: [],
      diagnosis_tags: null,
      change_type: result.extras.change_type,
      execution_path: result.extras.execution_path,
      critic_passed: true,
      critic_issues: [],
      escalated_to_full: false,
    };
    const saved = await qcReviewService.saveReview(request);
    expect(saved.id).toMatch(/^[0-9a-f-]{36}$/);

    const history = await qcReviewService.listHistory();
    expect(history.total).toBe(before.total + 1);
    expect(history.items[0]).toMatchObject({
      id: saved.id,
      patient_info: { age: 58, gender: 'M', modality: 'CT', study_name: 'CT Chest Plain' },
      change_type: result.extras.change_type,
      critic_passed: true,
      rejected_count: 1,
    });
    const after = await qcReviewService.getStats();
    expect(after).toMatchObject({ total: before.total + 1, this_week: before.this_week + 1, passed: before.passed + 1 });
    const type = result.extras.change_type!;
    expect(after.by_change_type[type]).toBe((before.by_change_type[type] ?? 0) + 1);
  });

  it('pages history by the size asked for', async () => {
    const page = await qcReviewService.listHistory(2, 1);
    expect(page.items.length).toBeLessThanOrEqual(1);
    expect(page.total).toBeGreaterThanOrEqual(1);
  });

  it('hands a correction too wide for section edits back unchanged, marked as escalated', async () => {
    const run = await edit(SOURCE, 'rewrite the whole report');
    expect(run.result?.escalated_to_full).toBe(true);
    expect(run.result?.sections.every((s) => !s.changed)).toBe(true);
  });

  it('refuses a save without the committed text', async () => {
    const request = { patient_info: PATIENT, source_report: SOURCE } as unknown as QcSaveRequest;
    await expect(qcReviewService.saveReview(request)).rejects.toMatchObject({ status: 422 });
  });
});

describe('QC review for a radiologist', () => {
  beforeAll(async () => {
    await useAccount(await createAccount());
  });

  it.each([
    ['parse', () => qcReviewService.parseSourceReport(SOURCE)],
    ['history', () => qcReviewService.listHistory()],
    ['statistics', () => qcReviewService.getStats()],
  ])('refuses %s with 403', async (_name, call) => {
    const error = await call().then(
      () => null,
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(NetworkError);
    expect((error as NetworkError).status).toBe(403);
  });

  it('refuses the edit stream before any event, through onError', async () => {
    const run = await edit(SOURCE, 'change mild to moderate');
    expect(run.log).toEqual(['error']);
    expect(run.error).toMatch(/403/);
    expect(run.rejected).toBe(true);
  });
});
