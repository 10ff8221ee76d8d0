import { describe, expect, it } from 'vitest';
import { NetworkError } from '../../../core/api';
import type { TemplateListItem } from '../../../core/records/types';
import { counterText, deleteQuestion, failureText, filterTemplates, loadErrorMessage, localPage, studyLine, suggestsLogin } from './templateLibrary';

const item = (id: number, name: string, study_name: string | null, modality: string | null): TemplateListItem => ({
  id,
  name,
  study_fk: 1,
  study_name,
  modality,
  is_default: false,
  is_system_template: false,
  created_at: '2026-01-01T00:00:00Z',
});

describe('loadErrorMessage', () => {
  it.each([
    ['an authentication failure shows its message', new NetworkError('Session expired', { isAuthError: true, status: 401 }), 'Session expired'],
    ['a refusal by the backend shows its message', new NetworkError('403 Forbidden', { status: 403 }), '403 Forbidden'],
    ['a lost connection shows nothing', new NetworkError('offline', { isNoInternet: true }), null],
    ['an unreachable backend shows nothing', new NetworkError('down', { isBackendDown: true }), null],
    ['another error shows its message', new Error('Not authenticated - Please login first'), 'Not authenticated - Please login first'],
    ['an error without a message shows the fallback', new Error(''), 'Failed to load templates'],
    ['something thrown that is not an error shows the fallback', 'boom', 'Failed to load templates'],
  ])('%s', (_name, error, message) => {
    expect(loadErrorMessage(error)).toBe(message);
  });
});

describe('suggestsLogin', () => {
  it.each([
    ['Not authenticated - Please login first', true],
    ['Forbidden', true],
    ['Request failed with 403', true],
    ['Server error', false],
  ])('%s → %s', (message, expected) => {
    expect(suggestsLogin(message)).toBe(expected);
  });
});

describe('filterTemplates', () => {
  const items = [item(1, 'Chest plain', 'Chest PA', 'XRAY'), item(2, 'Head', 'Brain Plain', 'CT'), item(3, 'Knee', null, null)];
  it.each([
    ['name', 'KNEE', [3]],
    ['study name', 'brain', [2]],
    ['modality', 'xray', [1]],
    ['a word in several fields', 'plain', [1, 2]],
  ])('matches by %s', (_name, term, ids) => {
    expect(filterTemplates(items, term).map((t) => t.id)).toEqual(ids);
  });
});

describe('localPage', () => {
  it('pages a full list by twelve', () => {
    const all = Array.from({ length: 25 }, (_, i) => item(i + 1, `T${i + 1}`, null, null));
    expect(localPage(all, 3)).toMatchObject({ total: 25, totalPages: 3, items: [{ id: 25 }] });
    expect(localPage(all, 1).items).toHaveLength(12);
  });
});

describe('texts', () => {
  it.each([
    [true, 1, 1, '1 result found'],
    [true, 12, 30, '30 results found'],
    [true, 0, 0, '0 results found'],
    [false, 12, 30, '12 of 30 templates'],
  ])('counter while searching=%s', (searching, shown, total, text) => {
    expect(counterText(searching, shown, total)).toBe(text);
  });

  it.each([
    [{ modality: 'CT', study_name: 'Brain Plain' }, 'CT • Brain Plain'],
    [{ modality: null, study_name: 'Brain Plain' }, 'Brain Plain'],
    [{ modality: 'MRI', study_name: '' }, 'MRI'],
    [{ modality: null, study_name: null }, 'No study assigned'],
  ])('study line of %o', (study, text) => {
    expect(studyLine(study)).toBe(text);
  });

  it('asks before deleting with the name in quotation marks', () => {
    expect(deleteQuestion('CT Head')).toBe('This will permanently delete the template "CT Head". This action cannot be reversed.');
  });

  it.each([
    ['a detail', Object.assign(new Error('Bad request'), { detail: 'Name taken' }), 'Name taken'],
    ['a message', new Error('Bad request'), 'Bad request'],
    ['nothing', new Error(''), 'Unknown error'],
  ])('failure text prefers %s', (_name, error, text) => {
    expect(failureText(error, 'Unknown error')).toBe(text);
  });
});
