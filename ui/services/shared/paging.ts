/** Fetching every page of a list. */

/** The page size of loops that fetch everything. */
export const FETCH_ALL_PAGE_SIZE = 100;

export interface FetchedPage<T> {
  items: T[];
  total_pages: number;
}

/**
 * Requests page 1, 2, ... and concatenates the items. Stops after a page with fewer items than
 * the page size or once the page number reaches `total_pages`, whichever comes first.
 */
export async function fetchAllPages<T>(fetchPage: (page: number, pageSize: number) => Promise<FetchedPage<T>>): Promise<T[]> {
  const all: T[] = [];
  for (let page = 1; ; page += 1) {
    const { items, total_pages } = await fetchPage(page, FETCH_ALL_PAGE_SIZE);
    all.push(...items);
    if (items.length < FETCH_ALL_PAGE_SIZE || page >= total_pages) return all;
  }
}
