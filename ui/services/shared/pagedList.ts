/** What the library's paged stores share. */
import type { Pagination } from '../../core/records/types';

/** Library lists page by 12. */
export const LIBRARY_PAGE_SIZE = 12;

export function initialPagination(pageSize = LIBRARY_PAGE_SIZE): Pagination {
  return { page: 1, page_size: pageSize, total: 0, total_pages: 0, has_next: false, has_prev: false };
}

/**
 * The page to show instead when the fetched page came back empty because it lies past the end
 * (the last item of the last page was removed), or null when the page stands.
 */
export function pageToFallBackTo(itemCount: number, page: number, pagination: Pagination): number | null {
  if (itemCount > 0 || page <= 1 || pagination.total_pages >= page) return null;
  return Math.max(1, pagination.total_pages);
}

/** The message kept in a store's `error`: the error's own, or the given fallback. */
export function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

/**
 * Numbers the loads of one list so that an answer to a load that a later one replaced (the user
 * paged on before it came back) is dropped instead of overwriting the newer page.
 */
export function loadSequence() {
  let latest = 0;
  return {
    start(): number {
      latest += 1;
      return latest;
    },
    isCurrent(ticket: number): boolean {
      return ticket === latest;
    },
  };
}
