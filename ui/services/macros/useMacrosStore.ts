/** The "My Macros" list: the current page of the user's macros and the actions on them. */
import { create } from 'zustand';
import type { Macro, MacroActivation, MacroListItem, MacroWrite, Pagination } from '../../core/records/types';
import { LIBRARY_PAGE_SIZE, initialPagination, loadSequence, messageOf, pageToFallBackTo } from '../shared/pagedList';
import { macroService } from './macroService';

export interface MacroFilters {
  is_active?: boolean;
}

export interface MacrosState {
  macros: MacroListItem[];
  pagination: Pagination;
  filters: MacroFilters;
  currentPage: number;
  pageSize: number;
  isLoading: boolean;
  error: string | null;
  fetchMacros(): Promise<void>;
  getMacroById(id: number): Promise<Macro>;
  createMacro(record: MacroWrite): Promise<Macro>;
  updateMacro(id: number, record: MacroWrite): Promise<Macro>;
  deactivateMacro(id: number): Promise<MacroActivation>;
  activateMacro(id: number): Promise<MacroActivation>;
  setFilters(filters: Partial<MacroFilters>): Promise<void>;
  setPage(page: number): Promise<void>;
  setPageSize(pageSize: number): Promise<void>;
}

export type MacrosData = Pick<MacrosState, 'macros' | 'pagination' | 'filters' | 'currentPage' | 'pageSize' | 'isLoading' | 'error'>;

export function initialMacrosData(): MacrosData {
  return {
    macros: [],
    pagination: initialPagination(),
    filters: { is_active: true },
    currentPage: 1,
    pageSize: LIBRARY_PAGE_SIZE,
    isLoading: false,
    error: null,
  };
}

const loads = loadSequence();

/** Runs a change, logs and rethrows its failure; on success the list is fetched again. */
async function changeThenRefetch<T>(change: () => Promise<T>, failure: string, refetch: () => Promise<void>): Promise<T> {
  let result: T;
  try {
    result = await change();
  } catch (error) {
    console.error(failure, error);
    throw error;
  }
  await refetch();
  return result;
}

export const useMacrosStore = create<MacrosState>()((set, get) => ({
  ...initialMacrosData(),

  async fetchMacros() {
    const ticket = loads.start();
    set({ isLoading: true, error: null });
    const { currentPage, pageSize, filters } = get();
    try {
      const { macros, pagination } = await macroService.listMacros({
        page: currentPage,
        page_size: pageSize,
        is_active: filters.is_active,
      });
      if (!loads.isCurrent(ticket)) return;
      const fallback = pageToFallBackTo(macros.length, currentPage, pagination);
      if (fallback !== null) {
        set({ currentPage: fallback });
        return get().fetchMacros();
      }
      set({ macros, pagination, isLoading: false });
    } catch (error) {
      if (!loads.isCurrent(ticket)) return;
      console.error('Failed to fetch macros:', error);
      set({ error: messageOf(error, 'Failed to fetch macros'), isLoading: false });
    }
  },

  async getMacroById(id) {
    try {
      return await macroService.getMacroById(id);
    } catch (error) {
      console.error('Failed to fetch macro:', error);
      throw error;
    }
  },

  createMacro: (record) => changeThenRefetch(() => macroService.createMacro(record), 'Failed to create macro:', get().fetchMacros),
  updateMacro: (id, record) =>
    changeThenRefetch(() => macroService.updateMacro(id, record), 'Failed to update macro:', get().fetchMacros),
  deactivateMacro: (id) =>
    changeThenRefetch(() => macroService.deactivateMacro(id), 'Failed to deactivate macro:', get().fetchMacros),
  activateMacro: (id) => changeThenRefetch(() => macroService.activateMacro(id), 'Failed to activate macro:', get().fetchMacros),

  setFilters(filters) {
    set({ filters: { ...get().filters, ...filters }, currentPage: 1 });
    return get().fetchMacros();
  },

  setPage(page) {
    set({ currentPage: page });
    return get().fetchMacros();
  },

  setPageSize(pageSize) {
    set({ pageSize, currentPage: 1 });
    return get().fetchMacros();
  },
}));
