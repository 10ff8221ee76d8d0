/** How the study multi-picker groups and filters the catalogue of studies. */
import type { Study } from '../../../core/records/types';

/** The modalities the multi-picker offers, in the order of their headings. */
export const MULTI_PICKER_MODALITIES = ['XRAY', 'CT', 'MRI', 'NM', 'USG'] as const;

export interface StudyGroup {
  modality: string;
  studies: Study[];
}

/** Case-insensitive match of the term in the study name or the modality. */
export function studyMatches(study: Study, term: string): boolean {
  const needle = term.trim().toLowerCase();
  if (needle === '') return true;
  return study.study_name.toLowerCase().includes(needle) || study.modality.toLowerCase().includes(needle);
}

/**
 * The matching studies under their modality headings, in the fixed order; a study of any other
 * modality is left out, and a heading without studies is not shown.
 */
export function groupStudies(studies: Study[], term: string): StudyGroup[] {
  return MULTI_PICKER_MODALITIES.map((modality) => ({
    modality,
    studies: studies.filter((study) => study.modality === modality && studyMatches(study, term)),
  })).filter((group) => group.studies.length > 0);
}

/** A chip's text: the name with the modality in parentheses. */
export function studyChipLabel(study: Study): string {
  return `${study.study_name} (${study.modality})`;
}

/** The id list with the study added, or removed when it was chosen already. */
export function toggleStudy(ids: number[], id: number): number[] {
  return ids.includes(id) ? ids.filter((chosen) => chosen !== id) : [...ids, id];
}
