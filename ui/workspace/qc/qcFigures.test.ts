import { describe, expect, it } from 'vitest';
import { changeTypeLabel, changeTypeMix, pageCount, passRate, patientText, rateBadge, reviewAge, reviewDateTime, shownRange } from './qcFigures';

describe('the critic pass rate', () => {
  it.each([
    ['no reviews', 0, 0, 0, null],
    ['15 of 20', 15, 20, 75, 'OK'],
    ['all passed', 7, 7, 100, 'Healthy'],
    ['just under 90 rounds up to it', 179, 200, 90, 'Healthy'],
    ['just under 75', 74, 100, 74, 'Low'],
    ['none passed', 0, 3, 0, 'Low'],
  ])('%s', (_name, passed, total, rate, badge) => {
    expect(passRate({ passed, total })).toBe(rate);
    expect(rateBadge(rate, total)?.label ?? null).toBe(badge);
  });
});

describe('the change type mix', () => {
  it('shows the four largest, their shares taken of the sum of all five', () => {
    const mix = changeTypeMix({ add: 10, remove: 5, replace: 20, structure_change: 3, shorten: 2 });
    expect(mix.map((e) => [e.label, e.share])).toEqual([
      ['Replace', 50],
      ['Add', 25],
      ['Remove', 13],
      ['Structure change', 8],
    ]);
  });

  it.each([
    ['nothing', {}],
    ['only zero counts', { add: 0 }],
  ])('is empty for %s', (_name, byType) => {
    expect(changeTypeMix(byType)).toEqual([]);
  });
});

describe('labels', () => {
  it.each([
    ['set_section', 'Set section'],
    ['no_change', 'No change'],
    [null, '—'],
    ['', '—'],
  ])('change type %j reads %j', (type, label) => {
    expect(changeTypeLabel(type)).toBe(label);
  });

  it.each([
    [{ age: 58, gender: 'M' }, '58y, M'],
    [{ age: 0, gender: null }, '0y'],
    [{ age: null, gender: 'F' }, 'F'],
    [{ age: null, gender: null }, '—'],
  ])('patient %j reads %j', (patient, text) => {
    expect(patientText({ modality: null, study_name: null, ...patient })).toBe(text);
  });
});

describe('reviewAge', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  it.each([
    ['a time without a zone, read as UTC', '2026-03-10T11:59:30', 'Just now'],
    ['a time a little ahead of the clock', '2026-03-10T12:00:20Z', 'Just now'],
    ['minutes', '2026-03-10T11:15:00Z', '45m ago'],
    ['hours', '2026-03-10T09:00:00+00:00', '3h ago'],
    ['an offset', '2026-03-10T12:00:00+05:30', '5h ago'],
    ['days', '2026-03-07T11:00:00Z', '3d ago'],
    ['an unreadable time', 'yesterday', 'Unknown'],
    ['no time', '', 'Unknown'],
  ])('%s', (_name, timestamp, text) => {
    expect(reviewAge(timestamp, now)).toBe(text);
  });
});

describe('history figures', () => {
  it.each([
    [0, 1],
    [20, 1],
    [21, 2],
    [45, 3],
  ])('%i reviews make %i pages', (total, pages) => {
    expect(pageCount(total)).toBe(pages);
  });

  it.each([
    [1, 20, { first: 1, last: 20 }],
    [3, 5, { first: 41, last: 45 }],
    [1, 0, { first: 0, last: 0 }],
  ])('page %i with %i rows shows %j', (page, count, range) => {
    expect(shownRange(page, count)).toEqual(range);
  });

  it('shows an unreadable date as it came', () => {
    expect(reviewDateTime('not a date')).toBe('not a date');
    expect(reviewDateTime('2026-03-10T12:00:00Z')).toMatch(/^Mar 10, 2026 \d{1,2}:\d\d (AM|PM)$/);
  });
});
