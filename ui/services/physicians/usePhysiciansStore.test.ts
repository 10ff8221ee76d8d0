import { beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { Physician, PhysicianListItem } from '../../core/records/types';
import type { PhysiciansPageResult } from './physicianRecords';
import { physicianService } from './physicianService';
import { initialPhysiciansData, usePhysiciansStore } from './usePhysiciansStore';

const item = (id: number): PhysicianListItem => ({ id, name: `Dr ${id}`, study_note_count: 0, updated_at: '' });

function pageOf(ids: number[], page: number, total: number, pageSize = 12): PhysiciansPageResult {
  const totalPages = Math.ceil(total / pageSize);
  return {
    physicians: ids.map(item),
    pagination: { page, page_size: pageSize, total, total_pages: totalPages, has_next: page < totalPages, has_prev: page > 1 },
  };
}

const physician = { id: 7, name: 'Dr 7', study_notes: [], updated_at: '' } as Physician;
const write = { name: 'Dr 7', sub_specialty: null, general_notes: null, study_notes: null };
const state = () => usePhysiciansStore.getState();

let list: MockInstance<typeof physicianService.listPhysicians>;
beforeEach(() => {
  usePhysiciansStore.setState(initialPhysiciansData());
  vi.spyOn(console, 'error').mockImplementation(() => {});
  list = vi.spyOn(physicianService, 'listPhysicians').mockResolvedValue(pageOf([1], 1, 1));
});

describe('the physicians page', () => {
  it('always asks for active physicians of the current page', async () => {
    usePhysiciansStore.setState({ currentPage: 2, pageSize: 24 });
    list.mockResolvedValue(pageOf([30], 2, 30, 24));
    await state().fetchPhysicians();
    expect(list).toHaveBeenCalledWith({ page: 2, page_size: 24, is_active: true });
    expect(state()).toMatchObject({ physicians: [item(30)], pagination: { total: 30 }, isLoading: false });
  });

  it.each([
    ['its message', new Error('Request failed'), 'Request failed'],
    ['the fallback text', new Error(''), 'Failed to fetch physicians'],
  ])('keeps %s as the error', async (_name, failure, message) => {
    list.mockRejectedValue(failure);
    await expect(state().fetchPhysicians()).resolves.toBeUndefined();
    expect(state()).toMatchObject({ error: message, isLoading: false });
    expect(console.error).toHaveBeenCalledWith('Failed to fetch physicians:', failure);
  });

  it.each([
    ['setPage', () => state().setPage(4), 4, 12],
    ['setPageSize goes to page 1', () => state().setPageSize(6), 1, 6],
  ])('%s fetches again', async (_name, action, page, pageSize) => {
    usePhysiciansStore.setState({ currentPage: 3 });
    list.mockResolvedValue(pageOf([1], page, 100, pageSize));
    await action();
    expect(list).toHaveBeenLastCalledWith({ page, page_size: pageSize, is_active: true });
    expect(state().currentPage).toBe(page);
  });

  it('after deleting the only physician of the last page, shows the page before it', async () => {
    usePhysiciansStore.setState({ currentPage: 2, physicians: [item(13)] });
    const remove = vi.spyOn(physicianService, 'deletePhysician').mockResolvedValue(undefined);
    list.mockImplementation(async (options) => (options?.page === 2 ? pageOf([], 2, 12) : pageOf([1, 2], 1, 12)));
    await state().deletePhysician(13);
    expect(remove).toHaveBeenCalledWith(13);
    expect(state()).toMatchObject({ currentPage: 1, physicians: [item(1), item(2)], pagination: { page: 1, total: 12 } });
  });
});

describe('changes', () => {
  const changes = [
    ['createPhysician', () => state().createPhysician(write), () => vi.spyOn(physicianService, 'createPhysician'), physician],
    ['updatePhysician', () => state().updatePhysician(7, write), () => vi.spyOn(physicianService, 'updatePhysician'), physician],
    ['deletePhysician', () => state().deletePhysician(7), () => vi.spyOn(physicianService, 'deletePhysician'), undefined],
  ] as const;

  it.each(changes)('%s fetches the page again after success', async (_name, run, spy, result) => {
    (spy() as unknown as { mockResolvedValue(v: unknown): void }).mockResolvedValue(result);
    await expect(run()).resolves.toEqual(result);
    expect(list).toHaveBeenCalledTimes(1);
  });

  it.each(changes)('%s rethrows a failure and leaves the list as it was', async (_name, run, spy) => {
    usePhysiciansStore.setState({ physicians: [item(7)] });
    const failure = new Error('Physician 7 not found');
    (spy() as unknown as { mockRejectedValue(v: unknown): void }).mockRejectedValue(failure);
    await expect(run()).rejects.toBe(failure);
    expect(list).not.toHaveBeenCalled();
    expect(state()).toMatchObject({ physicians: [item(7)], error: null });
  });
});
