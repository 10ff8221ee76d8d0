/** Small reports and list answers for the archive's tests. */
import type { Report, ReportsPage as ReportsPageAnswer } from '../../../core/records/types';

export function report(id: number, title: string | null, overrides: Partial<Report> = {}): Report {
  return {
    report_id: id,
    title,
    transcript: `Transcript of report ${id}`,
    age: 50,
    gender: 'Female',
    created_at: '2025-03-01T08:00:00Z',
    updated_at: '2025-03-02T08:00:00Z',
    latest_version: {
      version_id: id * 10,
      version_number: 1,
      version_label: null,
      diagnosis_tags: ['Normal study'],
      created_at: '2025-03-01T08:00:00Z',
      updated_at: '2025-03-01T08:00:00Z',
    },
    ...overrides,
  };
}

export function page(reports: Report[], total = reports.length, totalPages = total ? Math.ceil(total / 16) : 0, at = 1): ReportsPageAnswer {
  return {
    reports,
    pagination: { page: at, page_size: 16, total, total_pages: totalPages, has_next: at < totalPages, has_prev: at > 1 },
  };
}

export const FIRST = [report(101, 'CT Brain Plain'), report(142, 'MRI Knee'), report(7, null, { transcript: 'XR chest two views' })];

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
