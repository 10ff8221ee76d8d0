/**
 * What the macros tab shows: the store's page of the user's macros, a page of system macros, or,
 * while a search term is set, every active macro of the tab filtered and paged here.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import type { MacroListItem, Pagination } from '../../../core/records/types';
import { macroService, useMacrosStore } from '../../../services/macros';
import { LIBRARY_PAGE_SIZE, initialPagination } from '../../../services/shared/pagedList';
import { errorText } from './errorText';
import { localPage, macroMatches, sortByUpdated } from './macroListing';

export type MacroTab = 'mine' | 'system';

interface Fetched<T> {
  /** What the data was fetched for. */
  key: string;
  data: T;
  error: string | null;
}

export interface MacroListing {
  items: MacroListItem[];
  page: number;
  totalPages: number;
  total: number;
  loading: boolean;
  error: string | null;
  searching: boolean;
  setPage(page: number): void;
  /** Fetches what is shown again (after a save). */
  refresh(): void;
  /** Takes a macro off the list at once; `restore` puts it back. */
  hide(id: number): void;
  restore(id: number): void;
}

/** Counts loads so that an answer overtaken by a newer request is dropped. */
function useLatest() {
  const counter = useRef(0);
  return useCallback(() => {
    counter.current += 1;
    const ticket = counter.current;
    return () => ticket === counter.current;
  }, []);
}

export function useMacroListing(tab: MacroTab, term: string): MacroListing {
  const store = useMacrosStore(
    useShallow((s) => ({
      macros: s.macros,
      pagination: s.pagination,
      currentPage: s.currentPage,
      isLoading: s.isLoading,
      error: s.error,
      fetchMacros: s.fetchMacros,
      setStorePage: s.setPage,
    })),
  );
  const searching = term.trim() !== '';
  const [hidden, setHidden] = useState<ReadonlySet<number>>(() => new Set());
  const [reloads, setReloads] = useState(0);
  const [systemPage, setSystemPage] = useState(1);
  const [system, setSystem] = useState<Fetched<{ macros: MacroListItem[]; pagination: Pagination }>>({
    key: '',
    data: { macros: [], pagination: initialPagination() },
    error: null,
  });
  // Results belong to the tab, term and reload they were fetched for; anything else is still loading.
  const searchKey = `${tab}|${reloads}|${term}`;
  const [found, setFound] = useState<Fetched<MacroListItem[]>>({ key: '', data: [], error: null });
  // A new term or tab starts its results on page 1.
  const pageKey = `${tab}|${term}`;
  const [searchPage, setSearchPage] = useState({ key: '', page: 1 });
  const systemKey = `${systemPage}|${reloads}`;
  const startSystem = useLatest();
  const startSearch = useLatest();
  const { fetchMacros } = store;

  useEffect(() => {
    if (tab !== 'mine' || searching) return;
    void fetchMacros();
  }, [tab, searching, fetchMacros, reloads]);

  useEffect(() => {
    if (tab !== 'system' || searching) return;
    const isCurrent = startSystem();
    macroService
      .listSystemMacros({ page: systemPage, page_size: LIBRARY_PAGE_SIZE, is_active: true })
      .then((data) => isCurrent() && setSystem({ key: systemKey, data, error: null }))
      .catch((error: unknown) => {
        if (!isCurrent()) return;
        console.error('Failed to fetch system macros:', error);
        setSystem((current) => ({ ...current, key: systemKey, error: errorText(error, 'Failed to load system macros') }));
      });
  }, [tab, searching, systemPage, systemKey, startSystem]);

  useEffect(() => {
    if (!searching) return;
    const isCurrent = startSearch();
    // The whole list is fetched once per term and tab; paging through it needs no request.
    macroService
      .listAllActiveMacros(tab === 'system')
      .then((data) => isCurrent() && setFound({ key: searchKey, data, error: null }))
      .catch((error: unknown) => {
        if (!isCurrent()) return;
        console.error('Failed to search macros:', error);
        setFound({ key: searchKey, data: [], error: errorText(error, 'Failed to search macros') });
      });
  }, [tab, searching, searchKey, startSearch]);

  const visible = (items: MacroListItem[]) => items.filter((item) => !hidden.has(item.id));
  const hide = useCallback((id: number) => setHidden((current) => new Set(current).add(id)), []);
  const restore = useCallback(
    (id: number) =>
      setHidden((current) => {
        const next = new Set(current);
        next.delete(id);
        return next;
      }),
    [],
  );
  const refresh = useCallback(() => setReloads((n) => n + 1), []);
  const common = { searching, refresh, hide, restore };

  if (searching) {
    const ready = found.key === searchKey;
    const matches = ready ? sortByUpdated(visible(found.data).filter((item) => macroMatches(item, term))) : [];
    const page = searchPage.key === pageKey ? searchPage.page : 1;
    const shown = localPage(matches, page, LIBRARY_PAGE_SIZE);
    return {
      ...common,
      ...shown,
      loading: !ready,
      error: ready ? found.error : null,
      setPage: (next) => setSearchPage({ key: pageKey, page: next }),
    };
  }
  if (tab === 'system') {
    const { macros, pagination } = system.data;
    const items = sortByUpdated(visible(macros));
    return {
      ...common,
      items,
      page: systemPage,
      totalPages: pagination.total_pages,
      total: pagination.total,
      loading: system.key !== systemKey,
      error: system.key === systemKey ? system.error : null,
      setPage: setSystemPage,
    };
  }
  const items = sortByUpdated(visible(store.macros));
  return {
    ...common,
    items,
    page: store.currentPage,
    totalPages: store.pagination.total_pages,
    // A macro taken off the page is no longer counted while its deletion runs.
    total: Math.max(0, store.pagination.total - (store.macros.length - items.length)),
    loading: store.isLoading,
    error: store.error,
    setPage: (page) => void store.setStorePage(page),
  };
}
