import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { normalizeDashboardStats, normalizeMacro, reportStatus, reportTitle, studyLabel, versionText } from './display';
import { formatDate, formatDateTime, formatDuration, formatRelativeTime, parseTimestamp } from './time';
import type { Report } from './types';

const version = { version_id: 1, version_number: 1, created_at: '', updated_at: '' };
const report = (fields: Partial<Report>): Report => ({
  report_id: 1,
  transcript: '',
  created_at: '',
  updated_at: '',
  latest_version: version,
  ...fields,
});

describe('report display', () => {
  it.each([
    ['its title', { title: 'CT Head', transcript: 'x' }, 'CT Head'],
    ['the first 50 characters of the transcript', { transcript: 'a'.repeat(60) }, 'a'.repeat(50)],
    ['"Untitled" without title or transcript', { title: null, transcript: '' }, 'Untitled'],
  ])('titles a report with %s', (_name, fields, expected) => {
    expect(reportTitle(report(fields))).toBe(expected);
  });

  it('shows the version label as status, or "Draft"', () => {
    expect(reportStatus(report({ latest_version: { ...version, version_label: 'Final' } }))).toBe('Final');
    expect(reportStatus(report({ latest_version: { ...version, version_label: null } }))).toBe('Draft');
  });

  it('falls back to findings only when the report text is empty', () => {
    expect(versionText({ restructure_report: '', findings: 'old text' })).toBe('old text');
    expect(versionText({ restructure_report: 'FINDINGS:\nnew', findings: 'old text' })).toBe('FINDINGS:\nnew');
  });

  it('labels a study by modality and name', () => {
    expect(studyLabel({ modality: 'CT', study_name: 'Brain' })).toBe('CT Brain');
  });

  it('fills a macro detail without studies or system flag', () => {
    const macro = normalizeMacro({ id: 3, pathology: 'Fracture' });
    expect(macro.studies).toEqual([]);
    expect(macro.is_system_macro).toBe(false);
  });

  it('keeps an absent week-over-week change absent instead of 0', () => {
    const stats = normalizeDashboardStats({ totalReports: 4 });
    expect(stats.weekOverWeekPct).toBeNull();
    expect(stats).toMatchObject({ totalReports: 4, totalMacros: 0, modalityMix: [], dailyReportCounts: [] });
    expect(normalizeDashboardStats({ weekOverWeekPct: 0 }).weekOverWeekPct).toBe(0);
  });
});

describe('time display', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2024, 4, 10, 15, 30));
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['2024-05-01T10:00:00', '2024-05-01T10:00:00.000Z'],
    ['2024-05-01T10:00:00+02:00', '2024-05-01T08:00:00.000Z'],
    ['2024-05-01T10:00:00-05:30', '2024-05-01T15:30:00.000Z'],
    ['2024-05-01T10:00:00Z', '2024-05-01T10:00:00.000Z'],
  ])('reads %s as %s', (text, iso) => {
    expect(parseTimestamp(text)?.toISOString()).toBe(iso);
  });

  const local = (day: number, hour: number, minute = 0) => new Date(2024, 4, day, hour, minute).toISOString();

  it.each([
    ['nothing', null, 'Unknown date'],
    ['garbage', 'not a time', 'Invalid date'],
    ['today', local(10, 9, 5), 'Today 9:05 AM'],
    ['yesterday', local(9, 21, 0), 'Yesterday 9:00 PM'],
    ['three days ago', local(7, 12, 0), '3 days ago'],
  ])('relative form of %s', (_name, value, expected) => {
    expect(formatRelativeTime(value)).toBe(expected);
  });

  it('absolute forms and durations', () => {
    expect(formatDate(local(1, 10))).toBe('May 01, 2024');
    expect(formatDateTime(local(1, 13, 7))).toBe('May 01, 2024 1:07 PM');
    expect(formatDuration(0)).toBe('00:00');
    expect(formatDuration(65)).toBe('01:05');
    expect(formatDuration(3600)).toBe('60:00');
  });
});
