/** The "Referring Physicians" list: the current page of active physicians and the actions on them. */
import { create } from 'zustand';
import type { Pagination, Physician, PhysicianListItem, PhysicianWrite } from '../../core/records/types';
import { LIBRARY_PAGE_SIZE, initialPagination, loadSequence, messageOf, pageToFallBackTo } from '../shared/pagedList';
import { physicianService } from './physicianService';

export interface PhysiciansState {
  physicians: PhysicianListItem[];
  pagination: Pagination;
  currentPage: number;
  pageSize: number;
  isLoading: boolean;
  error: string | null;
  fetchPhysicians(): Promise<void>;
  getPhysicianById(id: number): Promise<Physician>;
  createPhysician(record: PhysicianWrite): Promise<Physician>;
  updatePhysician(id: number, record: PhysicianWrite): Promise<Physician>;
  deletePhysician(id: number): Promise<void>;
  setPage(page: number): Promise<void>;
  setPageSize(pageSize: number): Promise<void>;
}

export type PhysiciansData = Pick<PhysiciansState, 'physicians' | 'pagination' | 'currentPage' | 'pageSize' | 'isLoading' | 'error'>;

export function initialPhysiciansData(): PhysiciansData {
  return {
    physicians: [],
    pagination: initialPagination(),
    currentPage: 1,
    pageSize: LIBRARY_PAGE_SIZE,
    isLoading: false,
    error: null,
  };
}

const loads = loadSequence();

export const usePhysiciansStore = create<PhysiciansState>()((set, get) => {
  /** Runs a change; the screen logs and shows its failure. On success the page is fetched again. */
  async function changeThenRefetch<T>(change: () => Promise<T>): Promise<T> {
    const result = await change();
    await get().fetchPhysicians();
    return result;
  }

  return {
    ...initialPhysiciansData(),

    async fetchPhysicians() {
      const ticket = loads.start();
      set({ isLoading: true, error: null });
      const { currentPage, pageSize } = get();
      try {
        const { physicians, pagination } = await physicianService.listPhysicians({
          page: currentPage,
          page_size: pageSize,
          is_active: true,
        });
        if (!loads.isCurrent(ticket)) return;
        const fallback = pageToFallBackTo(physicians.length, currentPage, pagination);
        if (fallback !== null) {
          set({ currentPage: fallback });
          return get().fetchPhysicians();
        }
        set({ physicians, pagination, isLoading: false });
      } catch (error) {
        if (!loads.isCurrent(ticket)) return;
        console.error('Failed to fetch physicians:', error);
        set({ error: messageOf(error, 'Failed to fetch physicians'), isLoading: false });
      }
    },

    getPhysicianById: (id) => physicianService.getPhysicianById(id),
    createPhysician: (record) => changeThenRefetch(() => physicianService.createPhysician(record)),
    updatePhysician: (id, record) => changeThenRefetch(() => physicianService.updatePhysician(id, record)),
    deletePhysician: (id) => changeThenRefetch(() => physicianService.deletePhysician(id)),

    setPage(page) {
      set({ currentPage: page });
      return get().fetchPhysicians();
    },

    setPageSize(pageSize) {
      set({ pageSize, currentPage: 1 });
      return get().fetchPhysicians();
    },
  };
});
