/** Reading referring physicians and their pages from the backend's answers. */
import type { Pagination, Physician, PhysicianListItem, StudyNote } from '../../core/records/types';
import {
  expectInteger,
  expectList,
  expectObject,
  expectText,
  optionalText,
  readPagination,
  textOr,
} from '../shared/responses';

export interface PhysiciansPageResult {
  physicians: PhysicianListItem[];
  pagination: Pagination;
}

export function readPhysicianListItem(value: unknown): PhysicianListItem {
  const record = expectObject(value, 'physician');
  const count = record.study_note_count;
  return {
    id: expectInteger(record, 'id', 'physician'),
    name: expectText(record, 'name', 'physician'),
    sub_specialty: optionalText(record, 'sub_specialty', 'physician'),
    general_notes: optionalText(record, 'general_notes', 'physician'),
    study_note_count: typeof count === 'number' && Number.isInteger(count) ? count : 0,
    updated_at: textOr(record, 'updated_at', ''),
  };
}

export function readPhysiciansPage(value: unknown): PhysiciansPageResult {
  const record = expectObject(value, 'physicians page');
  return {
    physicians: expectList(record, 'physicians', 'physicians page').map(readPhysicianListItem),
    pagination: readPagination(record.pagination),
  };
}

/** The picker's list: the service sends a bare list; a `physicians` page is read as well. */
export function readPhysicianList(value: unknown): PhysicianListItem[] {
  if (Array.isArray(value)) return value.map(readPhysicianListItem);
  return expectList(expectObject(value, 'physicians list'), 'physicians', 'physicians list').map(readPhysicianListItem);
}

function readStudyNote(value: unknown): StudyNote {
  const record = expectObject(value, 'study note');
  return { study_fk: expectInteger(record, 'study_fk', 'study note'), note: expectText(record, 'note', 'study note') };
}

/** A physician detail; without `study_notes` it has none. */
export function readPhysician(value: unknown): Physician {
  const record = expectObject(value, 'physician');
  const notes = record.study_notes === undefined || record.study_notes === null ? [] : expectList(record, 'study_notes', 'physician');
  return {
    id: expectInteger(record, 'id', 'physician'),
    name: expectText(record, 'name', 'physician'),
    sub_specialty: optionalText(record, 'sub_specialty', 'physician'),
    general_notes: optionalText(record, 'general_notes', 'physician'),
    study_notes: notes.map(readStudyNote),
    updated_at: textOr(record, 'updated_at', ''),
  };
}
