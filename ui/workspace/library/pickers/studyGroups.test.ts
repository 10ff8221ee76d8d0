import { describe, expect, it } from 'vitest';
import type { Study } from '../../../core/records/types';
import { groupStudies, toggleStudy } from './studyGroups';

const STUDIES: Study[] = [
  { id: 1, study_name: 'Knee', modality: 'MRI' },
  { id: 2, study_name: 'Abdomen', modality: 'USG' },
  { id: 3, study_name: 'Brain Plain', modality: 'CT' },
  { id: 4, study_name: 'Chest PA', modality: 'XRAY' },
  { id: 5, study_name: 'Bone Scan', modality: 'NM' },
  { id: 6, study_name: 'Thyroid Uptake', modality: 'PET' },
  { id: 7, study_name: 'Unspecified study', modality: 'OTHER' },
  { id: 8, study_name: 'Brain Contrast', modality: 'CT' },
];

const shape = (term: string) => groupStudies(STUDIES, term).map((g) => [g.modality, g.studies.map((s) => s.id)]);

describe('groupStudies', () => {
  it('groups in the fixed order and never offers another modality', () => {
    expect(shape('')).toEqual([
      ['XRAY', [4]],
      ['CT', [3, 8]],
      ['MRI', [1]],
      ['NM', [5]],
      ['USG', [2]],
    ]);
  });

  it.each([
    ['a study name, any case', 'bRaIn', [['CT', [3, 8]]]],
    ['a modality', 'usg', [['USG', [2]]]],
    ['a modality that is not offered', 'pet', []],
    ['nothing', 'femur', []],
  ])('searches by %s', (_name, term, groups) => {
    expect(shape(term)).toEqual(groups);
  });
});

describe('toggleStudy', () => {
  it('adds a study at the end and removes a chosen one', () => {
    expect(toggleStudy([3, 1], 5)).toEqual([3, 1, 5]);
    expect(toggleStudy([3, 1, 5], 1)).toEqual([3, 5]);
  });
});
