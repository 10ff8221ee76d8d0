import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient, NetworkError } from '../../core/api';
import { reportService } from './reportService';

type Sent = { url: string; method: string; body: unknown };

const version = {
  version_id: 9,
  version_number: 2,
  version_label: 'Generated',
  restructure_report: 'FINDINGS:\nNormal.',
  created_at: '2026-01-05T10:00:00Z',
  updated_at: '2026-01-05T10:00:00Z',
};
const report = {
  report_id: 41,
  title: 'CT Abdomen',
  transcript: 'Liver is normal.',
  created_at: '2026-01-05T10:00:00Z',
  updated_at: '2026-01-05T10:00:00Z',
  latest_version: version,
};
const pagination = { page: 1, page_size: 12, total: 1, total_pages: 1, has_next: false, has_prev: false };

let sent: Sent[];
let answer: () => Response;

beforeEach(() => {
  sent = [];
  answer = () => new Response('{}', { status: 200 });
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const body = typeof init?.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined;
      sent.push({ url: String(input), method: init?.method ?? 'GET', body });
      return answer();
    }),
  );
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const json = (body: unknown, status = 200) => () => new Response(JSON.stringify(body), { status });
const base = () => apiClient.getBaseUrl();

describe('request-and-answer operations', () => {
  it.each<[string, () => Promise<unknown>, unknown, Omit<Sent, 'url'> & { path: string }]>([
    [
      'regenerateReport',
      () => reportService.regenerateReport('add that the spleen is normal', 41, 'uid-1', -1),
      { report_id: 41, restructure_report: 'FINDINGS:\nNormal.' },
      {
        path: '/api/v2/report-regeneration/regenerate-report',
        method: 'POST',
        body: { user_input: 'add that the spleen is normal', report_id: 41, user_id: 'uid-1', template_id: -1 },
      },
    ],
    ['listReports with no paging', () => reportService.listReports(), { reports: [report], pagination }, { path: '/api/v2/reports', method: 'GET', body: undefined }],
    [
      'listReports with page 0',
      () => reportService.listReports({ page: 0, page_size: 12 }),
      { reports: [], pagination },
      { path: '/api/v2/reports?page_size=12', method: 'GET', body: undefined },
    ],
    [
      'listReports with both',
      () => reportService.listReports({ page: 2, page_size: 12 }),
      { reports: [], pagination },
      { path: '/api/v2/reports?page=2&page_size=12', method: 'GET', body: undefined },
    ],
    ['getReportById', () => reportService.getReportById(41), report, { path: '/api/v2/reports/41', method: 'GET', body: undefined }],
    [
      'updateReport',
      () => reportService.updateReport(41, { restructure_report: 'FINDINGS:\nEdited.' }),
      report,
      { path: '/api/v2/reports/41', method: 'PUT', body: { restructure_report: 'FINDINGS:\nEdited.' } },
    ],
    [
      'getReportVersions without a limit',
      () => reportService.getReportVersions(41),
      { versions: [version], total_versions: 2 },
      { path: '/api/v2/reports/41/versions?limit=5', method: 'GET', body: undefined },
    ],
    [
      'getReportVersions with a limit',
      () => reportService.getReportVersions(41, 20),
      { versions: [], total_versions: 0 },
      { path: '/api/v2/reports/41/versions?limit=20', method: 'GET', body: undefined },
    ],
    [
      'createNewVersion',
      () => reportService.createNewVersion(41, { restructure_report: 'FINDINGS:\nNew.' }),
      version,
      { path: '/api/v2/reports/41/versions', method: 'POST', body: { restructure_report: 'FINDINGS:\nNew.' } },
    ],
  ])('%s sends its request and resolves with the answer', async (_name, run, body, expected) => {
    answer = json(body);
    await expect(run()).resolves.toEqual(body);
    expect(sent).toEqual([{ url: base() + expected.path, method: expected.method, body: expected.body }]);
  });

  it('deleteReport sends DELETE and resolves with nothing on 204', async () => {
    answer = () => new Response(null, { status: 204 });
    await expect(reportService.deleteReport(41)).resolves.toBeUndefined();
    expect(sent).toEqual([{ url: `${base()}/api/v2/reports/41`, method: 'DELETE', body: undefined }]);
  });

  it.each<[string, () => Promise<unknown>]>([
    ['Failed to regenerate report:', () => reportService.regenerateReport('x', 41, 'uid-1', 3)],
    ['Failed to list reports:', () => reportService.listReports({ page: 1 })],
    ['Failed to get report:', () => reportService.getReportById(41)],
    ['Failed to update report:', () => reportService.updateReport(41, { restructure_report: '' })],
    ['Failed to delete report:', () => reportService.deleteReport(41)],
    ['Failed to get report versions:', () => reportService.getReportVersions(41)],
    ['Failed to create new version:', () => reportService.createNewVersion(41, { restructure_report: '' })],
  ])('a failure is logged as "%s" and rethrown as the client\'s error', async (prefix, run) => {
    answer = json({ detail: 'Report 41 not found' }, 404);
    const error = await run().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NetworkError);
    expect(error).toMatchObject({ message: 'Report 41 not found', status: 404 });
    expect(console.error).toHaveBeenCalledWith(prefix, error);
  });

  it.each([
    ['without text', { report_id: 41 }],
    ['with text of the wrong type', { restructure_report: 5 }],
  ])('a regeneration answer %s is an error that names the missing text', async (_name, body) => {
    answer = json(body);
    const error = await reportService.regenerateReport('x', 41, 'u', 3).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NetworkError);
    expect((error as Error).message).toBe('Invalid response: restructure_report not found');
    expect(console.error).toHaveBeenCalledWith('Failed to regenerate report:', error);
  });

  it.each<[string, string, () => Promise<unknown>, unknown]>([
    ['a reports page without a list', 'Failed to list reports:', () => reportService.listReports(), { pagination }],
    ['a reports page with a report without id', 'Failed to list reports:', () => reportService.listReports(), { reports: [{ title: 'x' }], pagination }],
    ['a reports page without paging', 'Failed to list reports:', () => reportService.listReports(), { reports: [] }],
    ['a report without id', 'Failed to get report:', () => reportService.getReportById(41), { title: 'x' }],
    ['a saved report that is not a report', 'Failed to update report:', () => reportService.updateReport(41, {}), null],
    ['versions that are not a list', 'Failed to get report versions:', () => reportService.getReportVersions(41), { versions: {} }],
    ['a version without its number', 'Failed to create new version:', () => reportService.createNewVersion(41, {}), { version_id: 9 }],
  ])('an answer with %s is an error, not undefined later', async (_name, prefix, run, body) => {
    answer = json(body);
    const error = await run().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NetworkError);
    expect((error as Error).message).toMatch(/^Unexpected answer from the server/);
    expect(console.error).toHaveBeenCalledWith(prefix, error);
  });

  it.each([0, -3, 1.5, Number.NaN])('refuses report id %s without a request', async (id) => {
    await expect(reportService.getReportById(id)).rejects.toBeInstanceOf(NetworkError);
    await expect(reportService.deleteReport(id)).rejects.toBeInstanceOf(NetworkError);
    expect(sent).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('Failed to get report:', expect.any(NetworkError));
  });
});
