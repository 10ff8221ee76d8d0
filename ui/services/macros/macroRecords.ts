/** Reading macros, macro pages and activation answers from the backend's answers. */
import { normalizeMacro } from '../../core/records/display';
import type { Macro, MacroActivation, MacroListItem, Pagination } from '../../core/records/types';
import {
  expectInteger,
  expectList,
  expectObject,
  expectText,
  expectFlag,
  flagOr,
  optionalInteger,
  readPagination,
  readStudy,
  textOr,
} from '../shared/responses';

export interface MacrosPageResult {
  macros: MacroListItem[];
  pagination: Pagination;
}

export function readMacroListItem(value: unknown): MacroListItem {
  const record = expectObject(value, 'macro');
  const studyCount = record.study_count;
  return {
    id: expectInteger(record, 'id', 'macro'),
    pathology: expectText(record, 'pathology', 'macro'),
    standard_description: textOr(record, 'standard_description', ''),
    is_active: flagOr(record, 'is_active', true),
    study_count: typeof studyCount === 'number' && Number.isInteger(studyCount) ? studyCount : 0,
    created_at: textOr(record, 'created_at', ''),
    updated_at: textOr(record, 'updated_at', ''),
  };
}

export function readMacrosPage(value: unknown): MacrosPageResult {
  const record = expectObject(value, 'macros page');
  return {
    macros: expectList(record, 'macros', 'macros page').map(readMacroListItem),
    pagination: readPagination(record.pagination),
  };
}

/** A macro detail; without `studies` it has none, without `is_system_macro` it is the user's own. */
export function readMacro(value: unknown): Macro {
  const record = expectObject(value, 'macro');
  const studies = record.studies === undefined || record.studies === null ? [] : expectList(record, 'studies', 'macro');
  return normalizeMacro({
    id: expectInteger(record, 'id', 'macro'),
    pathology: expectText(record, 'pathology', 'macro'),
    user_id: textOr(record, 'user_id', ''),
    standard_description: textOr(record, 'standard_description', ''),
    is_system_macro: flagOr(record, 'is_system_macro', false),
    referring_physician_fk: optionalInteger(record, 'referring_physician_fk', 'macro'),
    is_active: flagOr(record, 'is_active', true),
    studies: studies.map(readStudy),
    created_at: textOr(record, 'created_at', ''),
    updated_at: textOr(record, 'updated_at', ''),
  });
}

export function readActivation(value: unknown, id: number): MacroActivation {
  const record = expectObject(value, 'macro activation');
  return {
    message: textOr(record, 'message', ''),
    macro_id: optionalInteger(record, 'macro_id', 'macro activation') ?? id,
    is_active: expectFlag(record, 'is_active', 'macro activation'),
  };
}
