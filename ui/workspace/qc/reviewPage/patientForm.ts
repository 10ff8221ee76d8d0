/** The review page's patient fields as typed, and the patient info sent with a run and a save. */
import { QC_GENDERS, QC_MODALITIES, type QcGender, type QcModality, type QcPatientInfo } from '../../../services/qc';

export interface PatientForm {
  age: string;
  gender: string;
  modality: string;
  study: string;
  history: string;
}

export const EMPTY_PATIENT_FORM: PatientForm = { age: '', gender: '', modality: '', study: '', history: '' };

export const AGE_RANGE_MESSAGE = 'Must be 0–150';

/** The age as a number when the field holds one from 0 to 150; empty and other text give none. */
export function parsedAge(text: string): number | undefined {
  const trimmed = text.trim();
  if (trimmed === '') return undefined;
  const age = Number(trimmed);
  return Number.isFinite(age) && age >= 0 && age <= 150 ? age : undefined;
}

/** The message under the age field: only for text that is there and is not an age. */
export function ageError(text: string): string | undefined {
  return text.trim() !== '' && parsedAge(text) === undefined ? AGE_RANGE_MESSAGE : undefined;
}

/** What goes with a run: an age out of range, and choices not made, are left out. */
export function patientInfoOf(form: PatientForm): QcPatientInfo {
  const info: QcPatientInfo = { history: form.history.trim(), organs: [] };
  const age = parsedAge(form.age);
  if (age !== undefined) info.age = age;
  if ((QC_GENDERS as readonly string[]).includes(form.gender)) info.gender = form.gender as QcGender;
  if ((QC_MODALITIES as readonly string[]).includes(form.modality)) info.modality = form.modality as QcModality;
  if (form.study.trim() !== '') info.study_name = form.study.trim();
  return info;
}
