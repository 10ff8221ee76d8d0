import { describe, expect, it } from 'vitest';
import { ageError, EMPTY_PATIENT_FORM, patientInfoOf } from './patientForm';

describe('patient info of the review page', () => {
  it('sends what was filled in, trimmed', () => {
    expect(patientInfoOf({ age: ' 58 ', gender: 'M', modality: 'CT', study: ' CT Chest Plain ', history: ' chronic cough ' })).toEqual({
      age: 58,
      gender: 'M',
      modality: 'CT',
      study_name: 'CT Chest Plain',
      history: 'chronic cough',
      organs: [],
    });
  });

  it('sends only the history and organs for an empty form', () => {
    expect(patientInfoOf(EMPTY_PATIENT_FORM)).toEqual({ history: '', organs: [] });
  });

  it.each([
    ['0', 0, undefined],
    ['150', 150, undefined],
    ['151', undefined, 'Must be 0–150'],
    ['-1', undefined, 'Must be 0–150'],
    ['abc', undefined, 'Must be 0–150'],
    ['', undefined, undefined],
  ])('age %j', (text, sent, message) => {
    expect(patientInfoOf({ ...EMPTY_PATIENT_FORM, age: text }).age).toBe(sent);
    expect(ageError(text)).toBe(message);
  });
});
