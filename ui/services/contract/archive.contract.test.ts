/**
 * The reports archive's rows and paging against the real backend: what a list page carries, and
 * what the backend answers for a page that no longer exists after a delete.
 */
import { beforeAll, describe, expect, it } from 'vitest';
import { apiClient } from '../../core/api';
import type { Report } from '../../core/records/types';
import { PAGE_SIZE, archiveRowForOpening, archiveRowFromListItem, filterRows } from '../../workspace/main/archive/archiveRows';
import { reportService } from '../report';
import { createAccount, useAccount } from './support';

const REPORTS = PAGE_SIZE + 1;

async function createReport(body: Record<string, unknown>): Promise<Report> {
  return apiClient.post<Report>('/api/v2/reports', body);
}

describe('the reports archive against the backend', () => {
  let tagged: Report;

  beforeAll(async () => {
    await useAccount(await createAccount());
    for (let i = 1; i < REPORTS; i++) {
      await createReport({ transcript: `CT head number ${i}, no acute bleed.`, title: null, restructure_report: 'FINDINGS:\nNormal.' });
    }
    tagged = await createReport({
      transcript: 'MRI lumbar spine with a disc herniation at L4-L5.',
      title: 'MRI Lumbar Spine',
      age: 44,
      gender: 'Male',
      restructure_report: 'FINDINGS:\nDisc herniation at L4-L5.',
      version_label: 'final',
      diagnosis_tags: ['Disc herniation', 'No fracture'],
    });
  }, 60_000);

  it('lists sixteen reports a page, newest first, and builds rows from them', async () => {
    const first = await reportService.listReports({ page: 1, page_size: PAGE_SIZE });
    expect(first.pagination).toMatchObject({ total: REPORTS, total_pages: 2 });
    expect(first.reports).toHaveLength(PAGE_SIZE);

    const rows = first.reports.map(archiveRowFromListItem);
    expect(rows[0]).toMatchObject({
      report_id: tagged.report_id,
      study_name: 'MRI Lumbar Spine',
      status: 'final',
      diagnostic_tags: ['Disc herniation', 'No fracture'],
      patient_age: 44,
    });
    expect(rows[0].updated_at).toBe(first.reports[0].latest_version.created_at);
    // Untitled reports are named by their transcript and have no label yet.
    expect(rows[1].study_name).toMatch(/^CT head number \d+, no acute bleed\.$/);
    expect(rows[1].status).toBe('Draft');
    expect(filterRows(rows, String(tagged.report_id)).map((r) => r.report_id)).toContain(tagged.report_id);
  });

  it('opens one report with its own time and without tags', async () => {
    const row = archiveRowForOpening(await reportService.getReportById(tagged.report_id));
    expect(row).toMatchObject({ report_id: tagged.report_id, study_name: 'MRI Lumbar Spine', status: 'final' });
    expect(row).not.toHaveProperty('diagnostic_tags');
  });

  it('answers an empty last page once its only report is deleted', async () => {
    const second = await reportService.listReports({ page: 2, page_size: PAGE_SIZE });
    expect(second.reports).toHaveLength(1);
    await reportService.deleteReport(second.reports[0].report_id);

    // The archive then steps back to the last page that is left.
    const gone = await reportService.listReports({ page: 2, page_size: PAGE_SIZE });
    expect(gone.reports).toEqual([]);
    expect(gone.pagination).toMatchObject({ total: PAGE_SIZE, total_pages: 1 });
  });
});
