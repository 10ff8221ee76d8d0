/** Loads what the template library shows: one backend page, or every template filtered by a search. */
import { useCallback, useEffect, useRef, useState } from 'react';
import type { TemplateListItem } from '../../../core/records/types';
import { templateService } from '../../../services/templates';
import { LIBRARY_PAGE_SIZE, loadSequence } from '../../../services/shared/pagedList';
import { filterTemplates, loadErrorMessage, localPage, requireStoredToken, type ShownPage, type TemplateTab } from './templateLibrary';

export interface TemplateLibraryQuery {
  tab: TemplateTab;
  page: number;
  /** The settled search term; blank means no search. */
  term: string;
}

export interface TemplateLibraryState extends ShownPage {
  loading: boolean;
  /** The error box's message; null also when a connectivity failure left the list as it was. */
  error: string | null;
}

const EMPTY: TemplateLibraryState = { items: [], total: 0, totalPages: 0, loading: true, error: null };

async function loadPage({ tab, page }: TemplateLibraryQuery): Promise<ShownPage> {
  const options = { page, page_size: LIBRARY_PAGE_SIZE, is_active: true };
  const answer = tab === 'mine' ? await templateService.getPaginatedTemplates(options) : await templateService.getSystemTemplates(options);
  return { items: answer.items, total: answer.total, totalPages: answer.total_pages };
}

async function loadAll(tab: TemplateTab): Promise<TemplateListItem[]> {
  return tab === 'mine' ? templateService.getTemplates() : templateService.getAllSystemTemplates();
}

export function useTemplateLibrary(query: TemplateLibraryQuery) {
  const [state, setState] = useState<TemplateLibraryState>(EMPTY);
  const sequence = useRef(loadSequence());
  // Every template of the tab, kept while one search term stands so that paging through the
  // results does not fetch them again.
  const everything = useRef<{ key: string; items: TemplateListItem[] } | null>(null);
  const { tab, page, term } = query;

  const load = useCallback(
    async (fresh: boolean) => {
      const ticket = sequence.current.start();
      setState((current) => ({ ...current, loading: true, error: null }));
      try {
        requireStoredToken();
        let shown: ShownPage;
        if (term.trim()) {
          const key = `${tab}\u0000${term}`;
          if (fresh || everything.current?.key !== key) everything.current = { key, items: await loadAll(tab) };
          shown = localPage(filterTemplates(everything.current.items, term), page);
        } else {
          everything.current = null;
          shown = await loadPage({ tab, page, term });
        }
        if (sequence.current.isCurrent(ticket)) setState({ ...shown, loading: false, error: null });
      } catch (error) {
        if (!sequence.current.isCurrent(ticket)) return;
        console.error('Error fetching templates:', error);
        setState((current) => ({ ...current, loading: false, error: loadErrorMessage(error) }));
      }
    },
    [tab, page, term],
  );

  useEffect(() => {
    void load(false);
  }, [load]);

  const reload = useCallback(() => load(true), [load]);
  /** Forgets the search results held in full, so that the next load fetches them again. */
  const invalidate = useCallback(() => {
    everything.current = null;
  }, []);
  return { ...state, reload, invalidate };
}
