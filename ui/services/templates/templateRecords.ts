/** Reading templates and template pages from the backend's answers. */
import type { Template, TemplateListItem } from '../../core/records/types';
import { templateListItem } from '../../core/records/display';
import {
  expectInteger,
  expectList,
  expectObject,
  expectText,
  flagOr,
  optionalInteger,
  optionalText,
  readPagination,
  readStudy,
  textOr,
} from '../shared/responses';

/** One page of a template list, as the library shows it. */
export interface TemplatePage {
  items: TemplateListItem[];
  total: number;
  page: number;
  page_size: number;
  total_pages: number;
}

/** A template as sent by the backend; `structure` is still in its stored form. */
export function readTemplate(value: unknown): Template {
  const record = expectObject(value, 'template');
  return {
    id: expectInteger(record, 'id', 'template'),
    user_id: textOr(record, 'user_id', ''),
    name: expectText(record, 'name', 'template'),
    study_fk: expectInteger(record, 'study_fk', 'template'),
    study: record.study === undefined || record.study === null ? null : readStudy(record.study),
    referring_physician_fk: optionalInteger(record, 'referring_physician_fk', 'template'),
    structure: record.structure,
    description: textOr(record, 'description', ''),
    protocol: optionalText(record, 'protocol', 'template'),
    is_default: flagOr(record, 'is_default', false),
    is_system_template: flagOr(record, 'is_system_template', false),
    is_active: flagOr(record, 'is_active', true),
    created_at: textOr(record, 'created_at', ''),
    updated_at: textOr(record, 'updated_at', ''),
  };
}

/** A templates page (`templates` and `pagination`) as list items with the paging numbers. */
export function readTemplatePage(value: unknown): TemplatePage {
  const record = expectObject(value, 'templates page');
  const items = expectList(record, 'templates', 'templates page').map((item) => templateListItem(readTemplate(item)));
  const pagination = readPagination(record.pagination);
  return {
    items,
    total: pagination.total,
    page: pagination.page,
    page_size: pagination.page_size,
    total_pages: pagination.total_pages,
  };
}
