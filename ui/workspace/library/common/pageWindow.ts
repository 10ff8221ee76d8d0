/** The page numbers a pager offers: at most five, centred on the current page where there is room. */

const WINDOW = 5;

export function pageWindow(page: number, totalPages: number): number[] {
  const n = Math.max(0, Math.floor(totalPages));
  const range = (first: number, last: number) => Array.from({ length: last - first + 1 }, (_, i) => first + i);
  if (n <= WINDOW) return range(1, n);
  if (page <= 3) return range(1, WINDOW);
  if (page >= n - 2) return range(n - WINDOW + 1, n);
  return range(page - 2, page + 2);
}
