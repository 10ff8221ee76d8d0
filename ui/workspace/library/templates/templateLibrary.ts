/** The rules of the template library that do not need a screen: texts, filtering, paging and errors. */
import { NetworkError, TOKEN_STORAGE_KEY } from '../../../core/api';
import type { TemplateListItem } from '../../../core/records/types';
import { readStorage } from '../../../core/storage';
import { LIBRARY_PAGE_SIZE } from '../../../services/shared/pagedList';

export type TemplateTab = 'mine' | 'system';

export const NOT_AUTHENTICATED = 'Not authenticated - Please login first';
export const LOGIN_HINT = 'Please try refreshing the page or logging in again.';

/** One page of the list as the screen shows it. */
export interface ShownPage {
  items: TemplateListItem[];
  total: number;
  totalPages: number;
}

/** Fails at once, before any request, when there is no stored sign-in token. */
export function requireStoredToken(): void {
  if (!readStorage(TOKEN_STORAGE_KEY)) throw new Error(NOT_AUTHENTICATED);
}

/**
 * The text of the error box for a failed load, or null when the failure is a lost connection or
 * an unreachable backend (the connectivity screen takes over then).
 */
export function loadErrorMessage(error: unknown): string | null {
  if (error instanceof NetworkError) {
    if (error.isAuthError || (!error.isBackendDown && !error.isNoInternet)) return error.message || 'Failed to load templates';
    return null;
  }
  return error instanceof Error && error.message ? error.message : 'Failed to load templates';
}

/** Whether the error box should also suggest refreshing or signing in again. */
export function suggestsLogin(message: string): boolean {
  return /authenticated|forbidden|403/i.test(message);
}

/** The templates whose name, study name or modality contains the term, ignoring case. */
export function filterTemplates(items: TemplateListItem[], term: string): TemplateListItem[] {
  const needle = term.trim().toLowerCase();
  if (!needle) return items;
  return items.filter((item) =>
    [item.name, item.study_name, item.modality].some((text) => (text ?? '').toLowerCase().includes(needle)),
  );
}

/** One page of a list held in full (search results), 12 to a page. */
export function localPage(items: TemplateListItem[], page: number): ShownPage {
  const start = (page - 1) * LIBRARY_PAGE_SIZE;
  return {
    items: items.slice(start, start + LIBRARY_PAGE_SIZE),
    total: items.length,
    totalPages: Math.ceil(items.length / LIBRARY_PAGE_SIZE),
  };
}

export function counterText(searching: boolean, shown: number, total: number): string {
  if (searching) return `${total} ${total === 1 ? 'result' : 'results'} found`;
  return `${shown} of ${total} templates`;
}

export function pagerSummary(page: number, totalPages: number, total: number): string {
  return `Page ${page} of ${totalPages} (${total} total templates)`;
}

/** The second line of a card: modality and study name, whichever exist. */
export function studyLine(item: Pick<TemplateListItem, 'modality' | 'study_name'>): string {
  const parts = [item.modality, item.study_name].filter((part): part is string => Boolean(part && part.trim()));
  return parts.length ? parts.join(' • ') : 'No study assigned';
}

export function deleteQuestion(name: string): string {
  return `This will permanently delete the template "${name}". This action cannot be reversed.`;
}

/** The detail the backend gave, else the error's message, else the fallback. */
export function failureText(error: unknown, fallback: string): string {
  if (error && typeof error === 'object') {
    const detail = (error as { detail?: unknown }).detail;
    if (typeof detail === 'string' && detail.trim()) return detail;
    if (error instanceof Error && error.message) return error.message;
  }
  return fallback;
}
