/**
 * Reading the backend's answers. An answer without a field the screens depend on is refused here
 * with a `NetworkError`, so a screen shows a message instead of drawing `undefined`.
 */
import { NetworkError } from '../../core/api';
import type { Pagination, Study } from '../../core/records/types';

export type JsonObject = Record<string, unknown>;

/** The error for an answer that lacks what the program needs from it. */
export function invalidResponse(what: string): NetworkError {
  return new NetworkError(`Invalid response from server: ${what}`);
}

export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function expectObject(value: unknown, what: string): JsonObject {
  if (!isObject(value)) throw invalidResponse(`${what} is not an object`);
  return value;
}

export function expectList(record: JsonObject, key: string, what: string): unknown[] {
  const value = record[key];
  if (!Array.isArray(value)) throw invalidResponse(`${what} has no list "${key}"`);
  return value;
}

export function expectInteger(record: JsonObject, key: string, what: string): number {
  const value = record[key];
  if (typeof value !== 'number' || !Number.isInteger(value)) throw invalidResponse(`${what} has no integer "${key}"`);
  return value;
}

export function expectText(record: JsonObject, key: string, what: string): string {
  const value = record[key];
  if (typeof value !== 'string') throw invalidResponse(`${what} has no text "${key}"`);
  return value;
}

export function expectFlag(record: JsonObject, key: string, what: string): boolean {
  const value = record[key];
  if (typeof value !== 'boolean') throw invalidResponse(`${what} has no flag "${key}"`);
  return value;
}

/** An optional text: absent and null read alike, as null; any other non-text is refused. */
export function optionalText(record: JsonObject, key: string, what: string): string | null {
  const value = record[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') throw invalidResponse(`${what} has a "${key}" that is not text`);
  return value;
}

/** An optional integer: absent and null read alike, as null. */
export function optionalInteger(record: JsonObject, key: string, what: string): number | null {
  const value = record[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'number' || !Number.isInteger(value)) throw invalidResponse(`${what} has a "${key}" that is not an integer`);
  return value;
}

/** A flag with its documented default when absent. */
export function flagOr(record: JsonObject, key: string, fallback: boolean): boolean {
  const value = record[key];
  return typeof value === 'boolean' ? value : fallback;
}

export function textOr(record: JsonObject, key: string, fallback: string): string {
  const value = record[key];
  return typeof value === 'string' ? value : fallback;
}

export function readStudy(value: unknown): Study {
  const record = expectObject(value, 'study');
  return {
    id: expectInteger(record, 'id', 'study'),
    study_name: expectText(record, 'study_name', 'study'),
    modality: expectText(record, 'modality', 'study'),
  };
}

/** The paging block of a list answer; the two flags are derived when the server leaves them out. */
export function readPagination(value: unknown): Pagination {
  const record = expectObject(value, 'pagination');
  const page = expectInteger(record, 'page', 'pagination');
  const totalPages = expectInteger(record, 'total_pages', 'pagination');
  return {
    page,
    page_size: expectInteger(record, 'page_size', 'pagination'),
    total: expectInteger(record, 'total', 'pagination'),
    total_pages: totalPages,
    has_next: flagOr(record, 'has_next', page < totalPages),
    has_prev: flagOr(record, 'has_prev', page > 1),
  };
}
