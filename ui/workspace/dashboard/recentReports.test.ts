import { describe, expect, it } from 'vitest';
import type { Report } from '../../core/records/types';
import { lastUpdated, patientSummary, recentReport } from './recentReports';

const BASE: Report = {
  report_id: 42,
  title: null,
  transcript: '',
  created_at: '2026-12-01T10:00:00Z',
  updated_at: '2026-12-02T10:00:00Z',
  latest_version: { version_id: 1, version_number: 3, version_label: 'Final', diagnosis_tags: ['Normal'], created_at: '2026-12-03T10:00:00Z', updated_at: '2026-12-03T10:00:00Z' },
};

describe('a recent report', () => {
  it.each([
    [{ title: 'MRI Brain' }, 'MRI Brain'],
    [{ title: '', transcript: 'x'.repeat(60) }, 'x'.repeat(50)],
    [{ title: null, transcript: '' }, 'Untitled'],
  ])('with %j is named %s', (fields, name) => {
    expect(recentReport({ ...BASE, ...fields }).study_name).toBe(name);
  });

  it('carries its ids, patient, tags and status from the report and its latest version', () => {
    const row = recentReport({ ...BASE, age: 7, gender: 'F' });
    expect(row).toMatchObject({ id: '42', order_id: 'ORD-42', patient_age: 7, patient_gender: 'F', diagnostic_tags: ['Normal'], status: 'Final' });
    expect(lastUpdated(row)).toBe('2026-12-03T10:00:00Z');
  });

  it('falls back to "Draft" and its own time without a latest version', () => {
    const row = recentReport({ ...BASE, latest_version: null as never });
    expect(row).toMatchObject({ status: 'Draft', diagnostic_tags: null });
    expect(lastUpdated(row)).toBe('2026-12-02T10:00:00Z');
  });

  it.each([
    [54, 'Male', '54y, Male'],
    [0, null, '0y'],
    [null, 'Female', 'Female'],
    [null, null, '-'],
  ])('age %s and gender %s read "%s"', (age, gender, text) => {
    expect(patientSummary({ patient_age: age, patient_gender: gender })).toBe(text);
  });
});
