import { beforeAll, describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api';
import {
  isTemplateSelection,
  needsFullRebuild,
  reportService,
  type InterruptEventData,
  type NodeOutput,
  type StreamCallbacks,
} from '../report';
import { createAccount, useAccount, type Account } from './support';

/** Everything a stream sent, in order, by callback. */
function collect() {
  const log: Array<[string, ...unknown[]]> = [];
  const put =
    (name: string) =>
    (...args: unknown[]) => {
      log.push([name, ...args]);
    };
  const callbacks: Required<StreamCallbacks> = {
    onReportId: put('reportId'),
    onNodeComplete: put('node'),
    onToken: put('token'),
    onObservationLine: put('observationLine'),
    onReportShell: put('reportShell'),
    onObservationsDone: put('observationsDone'),
    onImpressionAdvice: put('impressionAdvice'),
    onChangeAnalysis: put('changeAnalysis'),
    onSectionComplete: put('sectionComplete'),
    onFullRebuildRedirect: put('fullRebuildRedirect'),
    onInterrupt: put('interrupt'),
    onDone: put('done'),
    onError: put('error'),
  };
  const names = () => log.map(([name, ...args]) => (name === 'node' ? `node:${String(args[0])}` : name));
  const nodeOutput = (node: string) => log.find(([name, step]) => name === 'node' && step === node)?.[2] as NodeOutput | undefined;
  const first = (name: string) => log.find(([n]) => n === name)?.[1];
  return { log, callbacks, names, nodeOutput, first };
}

const DICTATION =
  '58 year old male. CT abdomen and pelvis with contrast. History of right flank pain. ' +
  'Liver is enlarged measuring 17 cm. Left kidney shows a 6 mm calculus. Spleen is normal. No free fluid.';

let account: Account;

beforeAll(async () => {
  account = await createAccount();
  await useAccount(account);
});

/** Generates a report from DICTATION and returns its id, template id and stored text. */
async function generated() {
  const stream = collect();
  await expect(reportService.generateReportStream(DICTATION, account.uid, stream.callbacks)).resolves.toBe('done');
  const id = stream.first('reportId') as number;
  const templateId = stream.nodeOutput('select_template')?.template?.id as number;
  const text = stream.nodeOutput('format_and_store')?.restructure_report as string;
  return { stream, id, templateId, text };
}

describe('report service against the running backend', () => {
  it('generates a report in one stream: steps, phased text, the stored text and done', async () => {
    const { stream, id, templateId, text } = await generated();
    expect(id).toBeGreaterThan(0);
    expect(templateId).toBeGreaterThan(0);
    const names = stream.names();
    expect(names.slice(0, 3)).toEqual(['reportId', 'node:routing', 'node:extractor']);
    expect(names).toContain('node:select_template');
    expect(names.indexOf('reportShell')).toBeLessThan(names.indexOf('observationLine'));
    expect(names.slice(-4)).toEqual(['observationsDone', 'impressionAdvice', 'node:format_and_store', 'done']);
    expect(names).not.toContain('error');

    const extractor = stream.nodeOutput('extractor');
    expect(extractor?.patient_metadata).toMatchObject({ age: 58, gender: 'male' });
    const lines = stream.log.filter(([name]) => name === 'observationLine').map(([, data]) => (data as { content: string }).content);
    expect(lines.join('\n')).toContain('6 mm calculus');
    expect(stream.first('done')).toEqual({ report_id: id });

    // "done" means stored: the report holds the text of the last step.
    const stored = await reportService.getReportById(id);
    expect(stored.latest_version.restructure_report).toBe(text);
  });

  it('asks for missing details, then for a template, and finishes after both answers', async () => {
    const dictation = 'Ventricles are normal in size. No midline shift.';
    const first = collect();
    await expect(reportService.generateReportStream(dictation, account.uid, first.callbacks)).resolves.toBe('interrupt');
    const missing = first.first('interrupt') as InterruptEventData;
    expect(isTemplateSelection(missing.interrupt_data)).toBe(false);
    expect(missing.interrupt_data).toMatchObject({ missing_fields: ['gender', 'study_name'], current_transcript: dictation });
    expect(first.names()).not.toContain('done');
    const id = missing.report_id;

    // The answers go in front of the dictation, as the floating panel sends them.
    const second = collect();
    await expect(
      reportService.resumeAgeGenderStudyStream(id, `Patient is male. Study: MRI Brain. ${dictation}`, second.callbacks),
    ).resolves.toBe('interrupt');
    const question = second.first('interrupt') as InterruptEventData;
    expect(question.report_id).toBe(id);
    if (!isTemplateSelection(question.interrupt_data)) throw new Error('expected the template question');
    const offered = question.interrupt_data.filtered_templates;
    expect(offered.length).toBeGreaterThan(1);
    expect(question.interrupt_data.selector_confidence).toBeLessThan(0.75);

    const third = collect();
    await expect(reportService.resumeTemplateSelectionStream(id, offered[0].id, third.callbacks)).resolves.toBe('done');
    expect(third.nodeOutput('hitl_template')?.template).toMatchObject({ id: offered[0].id, name: offered[0].name });
    const text = third.nodeOutput('format_and_store')?.restructure_report;
    expect(text).toMatch(/ventricles are normal in size/i);
    expect(third.first('done')).toEqual({ report_id: id });
    const versions = await reportService.getReportVersions(id);
    expect(versions.versions[0]).toMatchObject({ restructure_report: text, template_id: offered[0].id });
  });

  it('regenerates section by section, and in full when the plan or the server says so', async () => {
    const { id, templateId } = await generated();

    const surgical = collect();
    await expect(
      reportService.surgicalRegenerateStream('add that the gallbladder is normal', id, account.uid, surgical.callbacks),
    ).resolves.toBe('done');
    const plan = surgical.first('changeAnalysis') as { execution_path: string; affected_sections: string[] };
    expect(plan.execution_path).toBe('surgical');
    expect(needsFullRebuild(plan)).toBe(false);
    const sections = surgical.log.filter(([name]) => name === 'sectionComplete').map(([, data]) => data as { section: string; content: string });
    expect(sections.map((s) => s.section)).toEqual(plan.affected_sections);
    expect(sections.map((s) => s.content).join('\n')).toMatch(/gallbladder is normal/i);
    expect(surgical.nodeOutput('format_and_store')?.restructure_report).toMatch(/gallbladder is normal/i);

    // A plan that rewrites everything: this stream stores nothing, the full regeneration does.
    const clean = collect();
    await expect(reportService.surgicalRegenerateStream('rewrite the whole report', id, account.uid, clean.callbacks)).resolves.toBe('done');
    const cleanPlan = clean.first('changeAnalysis') as { execution_path: string };
    expect(cleanPlan.execution_path).toBe('clean_report');
    expect(needsFullRebuild(cleanPlan)).toBe(true);
    expect(clean.names()).not.toContain('node:format_and_store');

    const full = collect();
    await expect(reportService.fullRegenerateStream(id, account.uid, templateId, full.callbacks)).resolves.toBe('done');
    expect(full.first('reportId')).toBe(id);
    const tokens = full.log.filter(([name]) => name === 'token');
    expect(tokens.length).toBeGreaterThan(3);
    expect(tokens.every(([, node]) => node === 'generator')).toBe(true);
    const rebuilt = full.nodeOutput('format_and_store')?.restructure_report as string;
    expect(tokens.map(([, , content]) => content).join('').startsWith(rebuilt)).toBe(true);
    expect((await reportService.getReportById(id)).latest_version.restructure_report).toBe(rebuilt);

    // An instruction the pipeline cannot place ends with the hand-over to a full regeneration.
    const unclear = collect();
    await expect(
      reportService.surgicalRegenerateStream('make it sound more confident', id, account.uid, unclear.callbacks),
    ).resolves.toBe('done');
    expect(unclear.names()).toContain('fullRebuildRedirect');
    expect(unclear.names()).not.toContain('sectionComplete');
  });

  it('rejects a stream the server refuses, after telling the caller', async () => {
    const refused = collect();
    const error = await reportService
      .surgicalRegenerateStream('add that the liver is normal', 987_654_321, account.uid, refused.callbacks)
      .catch((e: unknown) => e);
    expect((error as Error).message).toMatch(/^HTTP 404: /);
    expect(refused.log).toEqual([['error', (error as Error).message]]);
  });

  it('lists, reads, saves, versions, regenerates and deletes stored reports', async () => {
    const { id } = await generated();

    const page = await reportService.listReports({ page: 1, page_size: 100 });
    expect(page.reports.map((r) => r.report_id)).toContain(id);
    expect(page.pagination).toMatchObject({ page: 1, page_size: 100 });
    expect((await reportService.listReports()).pagination.page_size).toBe(20);

    const saved = await reportService.updateReport(id, { restructure_report: 'FINDINGS:\nEdited by hand.' });
    expect(saved.report_id).toBe(id);
    expect(saved.latest_version.restructure_report).toBe('FINDINGS:\nEdited by hand.');
    const savedNumber = saved.latest_version.version_number;

    const created = await reportService.createNewVersion(id, { restructure_report: 'FINDINGS:\nSecond take.' });
    expect(created.version_number).toBe(savedNumber + 1);

    const versions = await reportService.getReportVersions(id);
    expect(versions.versions.map((v) => v.restructure_report).slice(0, 2)).toEqual([
      'FINDINGS:\nSecond take.',
      'FINDINGS:\nEdited by hand.',
    ]);
    expect(versions.total_versions).toBe(savedNumber + 1);
    expect((await reportService.getReportVersions(id, 1)).versions).toHaveLength(1);

    const regenerated = await reportService.regenerateReport('add that the pancreas is normal', id, account.uid, -1);
    expect(regenerated.restructure_report).toMatch(/pancreas is normal/i);
    expect((await reportService.getReportById(id)).latest_version.restructure_report).toBe(regenerated.restructure_report);

    await expect(reportService.deleteReport(id)).resolves.toBeUndefined();
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const gone = await reportService.getReportById(id).catch((e: unknown) => e);
    expect(gone).toBeInstanceOf(NetworkError);
    expect(gone).toMatchObject({ status: 404 });
    expect(logged).toHaveBeenCalledWith('Failed to get report:', gone);
  });
});
