import { describe, expect, it } from 'vitest';
import type { Report } from '../../../core/records/types';
import type { ArchiveRow } from '../archiveRow';
import {
  archiveRowForOpening,
  archiveRowFromListItem,
  filterRows,
  fittingTags,
  modalityLabel,
  pageNumbers,
  patientText,
  statusTone,
  tagTone,
  updatedText,
} from './archiveRows';

function report(overrides: Partial<Report> = {}, version: Partial<Report['latest_version']> = {}): Report {
  return {
    report_id: 42,
    title: 'CT Head',
    transcript: 'CT head without contrast, no acute bleed.',
    age: 61,
    gender: 'Male',
    created_at: '2025-03-01T08:00:00Z',
    updated_at: '2025-03-02T09:00:00Z',
    latest_version: {
      version_id: 7,
      version_number: 2,
      version_label: 'final',
      restructure_report: 'FINDINGS:\nNormal.',
      diagnosis_tags: ['Normal study'],
      created_at: '2025-03-03T10:00:00Z',
      updated_at: '2025-03-03T10:00:00Z',
      ...version,
    },
    ...overrides,
  };
}

const row = (overrides: Partial<ArchiveRow>): ArchiveRow => ({ ...archiveRowFromListItem(report()), ...overrides });

describe('archive rows', () => {
  it('a listed report takes the latest version’s time, tags and label', () => {
    expect(archiveRowFromListItem(report())).toMatchObject({
      id: 42,
      report_id: 42,
      study_name: 'CT Head',
      age: 61,
      patient_age: 61,
      gender: 'Male',
      patient_gender: 'Male',
      updated_at: '2025-03-03T10:00:00Z',
      created_at: '2025-03-01T08:00:00Z',
      diagnostic_tags: ['Normal study'],
      status: 'final',
    });
  });

  it.each([
    ['no title: the first 50 characters of the transcript', { title: null, transcript: 'x'.repeat(49) + 'yz' + 'tail' }, 'x'.repeat(49) + 'y'],
    ['an empty title counts as none', { title: '', transcript: 'MRI lumbar spine' }, 'MRI lumbar spine'],
    ['a title wins over the transcript', { title: 'XR Chest', transcript: 'something else' }, 'XR Chest'],
  ])('study name: %s', (_name, overrides, expected) => {
    expect(archiveRowFromListItem(report(overrides)).study_name).toBe(expected);
  });

  it.each([
    ['no label', { version_label: null }, 'Draft'],
    ['an empty label', { version_label: '' }, 'Draft'],
    ['a label', { version_label: 'v2 final' }, 'v2 final'],
  ])('status with %s', (_name, version, expected) => {
    expect(archiveRowFromListItem(report({}, version)).status).toBe(expected);
  });

  it('a version without tags gives none', () => {
    expect(archiveRowFromListItem(report({}, { diagnosis_tags: undefined })).diagnostic_tags).toBeNull();
  });

  it('a row for opening one report keeps the report’s own time and has no tags', () => {
    const opened = archiveRowForOpening(report());
    expect(opened.updated_at).toBe('2025-03-02T09:00:00Z');
    expect(opened).not.toHaveProperty('diagnostic_tags');
    expect(opened.status).toBe('final');
  });
});

describe('search over one page', () => {
  const rows = [
    row({ id: 142, report_id: 142, study_name: 'CT Brain', title: 'CT Brain' }),
    row({ id: 7, report_id: 7, study_name: 'MRI Knee 42', title: null }),
    row({ id: 8, report_id: 8, study_name: '', title: 'Ultrasound Liver' }),
    row({ id: 9, report_id: 9, study_name: 'XR Chest', title: null }),
  ];
  const ids = (search: string) => filterRows(rows, search).map((r) => r.id);

  it.each([
    ['an id match when the name does not match', '42', [142, 7]],
    ['names ignoring case', 'ct b', [142]],
    ['the title when there is no study name', 'liver', [8]],
    ['nothing for a miss', 'pelvis', []],
    ['every row for an empty search', '', [142, 7, 8, 9]],
    ['every row for spaces only', '   ', [142, 7, 8, 9]],
  ])('finds %s', (_name, search, expected) => {
    expect(ids(search)).toEqual(expected);
  });
});

describe('page buttons', () => {
  it.each([
    [1, 1, [1]],
    [5, 4, [1, 2, 3, 4, 5]],
    [9, 2, [1, 2, 3, 4, 5]],
    [9, 3, [1, 2, 3, 4, 5]],
    [9, 5, [3, 4, 5, 6, 7]],
    [9, 7, [5, 6, 7, 8, 9]],
    [9, 8, [5, 6, 7, 8, 9]],
    [6, 4, [2, 3, 4, 5, 6]],
  ])('%i pages on page %i show %j', (pages, current, expected) => {
    expect(pageNumbers(pages, current)).toEqual(expected);
  });
});

describe('modality', () => {
  it.each([
    ['CT Brain Plain', 'CT Head'],
    ['ct brain', 'ct'],
    ['CT Thorax HRCT', 'CT Chest'],
    ['CT Abdomen and pelvis', 'CT Abdomen'],
    ['CT Spine', 'CT'],
    ['MRI Head', 'MRI Brain'],
    ['MRI Lumbar spine', 'MRI Lumbar'],
    ['MRI L-spine', 'MRI'],
    ['XR Chest PA', 'XR Chest'],
    ['X-ray Wrist', 'XR'],
    ['USG Abdomen', 'US'],
    ['Ultrasound Pelvis', 'US'],
    ['MG Screening', 'MG Bilateral'],
    ['PET whole body', 'PET'],
  ])('%s shows %s', (name, expected) => {
    expect(modalityLabel({ study_name: name, title: null, transcript: '' })).toBe(expected);
  });

  it('falls back to the title, then the transcript, then "N/A"', () => {
    expect(modalityLabel({ study_name: '', title: 'MRI brain', transcript: '' })).toBe('MRI Brain');
    expect(modalityLabel({ study_name: '', title: null, transcript: 'XR chest two views' })).toBe('XR Chest');
    expect(modalityLabel({ study_name: '', title: null, transcript: '' })).toBe('N/A');
  });
});

describe('cells', () => {
  it.each([
    [{ age: 54, gender: 'Male' }, '54y, Male'],
    [{ age: 0, gender: null }, '0y'],
    [{ age: null, gender: 'Female' }, 'Female'],
    [{ age: null, gender: null }, '-'],
  ])('patient %j reads %s', (patient, expected) => {
    expect(patientText(patient)).toBe(expected);
  });

  it.each([
    ['final', 'green'],
    ['Finalized v2', 'green'],
    ['DRAFT', 'amber'],
    ['draft 2', 'grey'],
    ['reviewed', 'grey'],
  ])('status %s is %s', (status, tone) => {
    expect(statusTone(status)).toBe(tone);
  });

  it.each([
    ['No acute findings', 'green'],
    ['Negative for fracture', 'green'],
    ['BI-RADS 1', 'green'],
    ['Chronic infarct', 'amber'],
    ['Disc herniation', 'amber'],
    ['Mass', 'red'],
    ['Nodule', 'red'],
  ])('tag %s is %s', (tag, tone) => {
    expect(tagTone(tag)).toBe(tone);
  });

  it.each([
    ['a zoned time', '2025-03-04T14:07:00Z', /^Mar 04, \d{2}:07$/],
    ['a missing time', null, /^N\/A$/],
    ['an unreadable time', 'yesterday-ish', /^N\/A$/],
  ])('updated shows %s', (_name, value, pattern) => {
    expect(updatedText(value)).toMatch(pattern);
  });

  it('a time without a zone is read as UTC', () => {
    expect(updatedText('2025-03-04T14:07:00')).toBe(updatedText('2025-03-04T14:07:00Z'));
  });
});

describe('tag chips that fit', () => {
  // Every chip but the last also needs 4 px of gap and 55 px for the "+N more" note.
  it.each([
    ['every chip fits', [40, 40], 200, 2],
    ['the first fits with room for the note, the last does not', [40, 60], 40 + 4 + 55, 1],
    ['the last fits in what the note would need', [40, 40, 30], 40 + 4 + 40 + 4 + 55, 3],
    ['a first chip needs room for the note even when both would fit', [40, 40], 40 + 4 + 40, 0],
    ['one chip that fits exactly', [100], 100, 1],
    ['one chip too wide', [101], 100, 0],
    ['a refused chip ends the run although a later one is small', [30, 200, 10], 250, 1],
    ['three of four', [20, 20, 20, 120], 150, 3],
    ['no tags', [], 200, 0],
  ])('%s', (_name, widths, cell, expected) => {
    expect(fittingTags(widths, cell)).toBe(expected);
  });
});
