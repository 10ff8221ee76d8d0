/** The rules of the macro list: the description cut, ordering, search matching and counts. */
import type { MacroListItem } from '../../../core/records/types';
import { parseTimestamp } from '../../../core/records/time';

/** Cards show at most this many characters of a macro's wording. */
export const DESCRIPTION_CUT = 80;

/** The wording as a card shows it: whole up to the cut, else the first 80 characters and "...". */
export function cutDescription(text: string): string {
  // Counted by characters, not UTF-16 units, so the cut never splits a character in two.
  const characters = Array.from(text);
  return characters.length <= DESCRIPTION_CUT ? text : `${characters.slice(0, DESCRIPTION_CUT).join('')}...`;
}

/** Runs of non-blank characters. */
export function countWords(text: string): number {
  const trimmed = text.trim();
  return trimmed === '' ? 0 : trimmed.split(/\s+/).length;
}

const updatedTime = (item: Pick<MacroListItem, 'updated_at'>) => parseTimestamp(item.updated_at || '')?.getTime() ?? Number.NEGATIVE_INFINITY;

/** Newest update first; macros without a readable time go last, in the order they came. */
export function sortByUpdated<T extends Pick<MacroListItem, 'updated_at'>>(items: T[]): T[] {
  return items
    .map((item, index) => ({ item, index, time: updatedTime(item) }))
    .sort((a, b) => (b.time === a.time ? a.index - b.index : b.time > a.time ? 1 : -1))
    .map(({ item }) => item);
}

/** Case-insensitive match of the term in the pathology or the wording. */
export function macroMatches(item: Pick<MacroListItem, 'pathology' | 'standard_description'>, term: string): boolean {
  const needle = term.trim().toLowerCase();
  if (needle === '') return true;
  return item.pathology.toLowerCase().includes(needle) || item.standard_description.toLowerCase().includes(needle);
}

export function studyCountLabel(count: number): string {
  return `${count} ${count === 1 ? 'study' : 'studies'}`;
}

/** "3 results found" while searching, else "12 of 30 macros". */
export function counterText(searching: boolean, shown: number, total: number): string {
  if (searching) return `${total} ${total === 1 ? 'result' : 'results'} found`;
  return `${shown} of ${total} macros`;
}

export interface LocalPage<T> {
  items: T[];
  page: number;
  totalPages: number;
  total: number;
}

/** One page of a list held in full; a page past the end shows the last one. */
export function localPage<T>(items: T[], page: number, pageSize: number): LocalPage<T> {
  const totalPages = Math.ceil(items.length / pageSize);
  const current = Math.min(Math.max(1, page), Math.max(1, totalPages));
  return { items: items.slice((current - 1) * pageSize, current * pageSize), page: current, totalPages, total: items.length };
}
