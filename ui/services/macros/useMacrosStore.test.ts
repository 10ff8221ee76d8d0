import { beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { Macro, MacroListItem, Pagination } from '../../core/records/types';
import { macroService } from './macroService';
import type { MacrosPageResult } from './macroRecords';
import { initialMacrosData, useMacrosStore } from './useMacrosStore';

const item = (id: number): MacroListItem => ({
  id,
  pathology: `P${id}`,
  standard_description: '',
  is_active: true,
  study_count: 0,
  created_at: '',
  updated_at: '',
});

function pageOf(ids: number[], page: number, total: number, pageSize = 12): MacrosPageResult {
  const totalPages = Math.ceil(total / pageSize);
  const pagination: Pagination = { page, page_size: pageSize, total, total_pages: totalPages, has_next: page < totalPages, has_prev: page > 1 };
  return { macros: ids.map(item), pagination };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const macro = { id: 5, pathology: 'Pneumonia' } as Macro;
const activation = { message: 'ok', macro_id: 5, is_active: false };
const write = { pathology: 'Pneumonia', standard_description: 'x', study_ids: null };
const state = () => useMacrosStore.getState();

let list: MockInstance<typeof macroService.listMacros>;
beforeEach(() => {
  useMacrosStore.setState(initialMacrosData());
  vi.spyOn(console, 'error').mockImplementation(() => {});
  list = vi.spyOn(macroService, 'listMacros').mockResolvedValue(pageOf([1, 2], 1, 2));
});

describe('fetching the page', () => {
  it('starts empty on page 1 of 12, active macros only', () => {
    expect(state()).toMatchObject({
      macros: [],
      pagination: { page: 1, page_size: 12, total: 0, total_pages: 0, has_next: false, has_prev: false },
      filters: { is_active: true },
      currentPage: 1,
      pageSize: 12,
      isLoading: false,
      error: null,
    });
  });

  it('asks for the current page with the page size and the active filter, loading meanwhile', async () => {
    const answer = deferred<MacrosPageResult>();
    list.mockReturnValue(answer.promise);
    const done = state().fetchMacros();
    expect(state().isLoading).toBe(true);
    answer.resolve(pageOf([1, 2], 1, 2));
    await done;
    expect(list).toHaveBeenCalledWith({ page: 1, page_size: 12, is_active: true });
    expect(state()).toMatchObject({ macros: [item(1), item(2)], pagination: { total: 2 }, isLoading: false, error: null });
  });

  it.each([
    ['its message', new Error('Unable to connect to server'), 'Unable to connect to server'],
    ['the fallback text without a message', new Error(''), 'Failed to fetch macros'],
    ['the fallback text for a thrown non-error', 'boom', 'Failed to fetch macros'],
  ])('keeps %s as the error and does not throw', async (_name, failure, message) => {
    list.mockRejectedValue(failure);
    await expect(state().fetchMacros()).resolves.toBeUndefined();
    expect(state()).toMatchObject({ error: message, isLoading: false });
    expect(console.error).toHaveBeenCalledWith('Failed to fetch macros:', failure);
  });

  it('clears an earlier error when a fetch succeeds', async () => {
    list.mockRejectedValueOnce(new Error('down'));
    await state().fetchMacros();
    await state().fetchMacros();
    expect(state().error).toBeNull();
  });

  it('drops the answer of a page the user has already left', async () => {
    const second = deferred<MacrosPageResult>();
    list.mockImplementation(async (options) => (options?.page === 2 ? second.promise : pageOf([25], 3, 30)));
    const toSecond = state().setPage(2);
    await state().setPage(3);
    second.resolve(pageOf([13], 2, 30));
    await toSecond;
    expect(state()).toMatchObject({ currentPage: 3, macros: [item(25)], pagination: { page: 3 }, isLoading: false });
  });

  it('goes back to the last page when the current one is now past the end', async () => {
    useMacrosStore.setState({ currentPage: 3 });
    list.mockImplementation(async (options) => (options?.page === 3 ? pageOf([], 3, 24) : pageOf([13, 14], options?.page ?? 1, 24)));
    await state().fetchMacros();
    expect(list.mock.calls.map(([options]) => options?.page)).toEqual([3, 2]);
    expect(state()).toMatchObject({ currentPage: 2, macros: [item(13), item(14)], isLoading: false });
  });

  it('keeps page 1 when the list is simply empty', async () => {
    list.mockResolvedValue(pageOf([], 1, 0));
    await state().fetchMacros();
    expect(list).toHaveBeenCalledTimes(1);
    expect(state()).toMatchObject({ currentPage: 1, macros: [] });
  });
});

describe('paging and filters', () => {
  it.each([
    ['setPage', () => state().setPage(3), { page: 3, page_size: 12, is_active: true }],
    ['setPageSize goes to page 1', () => state().setPageSize(24), { page: 1, page_size: 24, is_active: true }],
    ['setFilters merges and goes to page 1', () => state().setFilters({ is_active: false }), { page: 1, page_size: 12, is_active: false }],
  ])('%s fetches again', async (_name, action, expected) => {
    useMacrosStore.setState({ currentPage: 2 });
    list.mockResolvedValue(pageOf([1], expected.page, 100, expected.page_size));
    await action();
    expect(list).toHaveBeenLastCalledWith(expected);
    expect(state().currentPage).toBe(expected.page);
  });
});

describe('changes', () => {
  const changes = [
    ['createMacro', 'Failed to create macro:', () => state().createMacro(write), () => vi.spyOn(macroService, 'createMacro'), macro],
    ['updateMacro', 'Failed to update macro:', () => state().updateMacro(5, write), () => vi.spyOn(macroService, 'updateMacro'), macro],
    ['deactivateMacro', 'Failed to deactivate macro:', () => state().deactivateMacro(5), () => vi.spyOn(macroService, 'deactivateMacro'), activation],
    ['activateMacro', 'Failed to activate macro:', () => state().activateMacro(5), () => vi.spyOn(macroService, 'activateMacro'), activation],
  ] as const;

  it.each(changes)('%s answers with the result and fetches the page again', async (_name, _log, run, spy, result) => {
    (spy() as unknown as { mockResolvedValue(v: unknown): void }).mockResolvedValue(result);
    await expect(run()).resolves.toEqual(result);
    expect(list).toHaveBeenCalledTimes(1);
    expect(state().macros).toEqual([item(1), item(2)]);
  });

  it.each(changes)('%s logs and rethrows a failure without fetching or touching the list', async (_name, log, run, spy) => {
    useMacrosStore.setState({ macros: [item(9)] });
    const failure = new Error('Pathology is required');
    (spy() as unknown as { mockRejectedValue(v: unknown): void }).mockRejectedValue(failure);
    await expect(run()).rejects.toBe(failure);
    expect(console.error).toHaveBeenCalledWith(log, failure);
    expect(list).not.toHaveBeenCalled();
    expect(state()).toMatchObject({ macros: [item(9)], error: null });
  });

  it('getMacroById logs "Failed to fetch macro:" and rethrows', async () => {
    const failure = new Error('Macro 5 not found');
    vi.spyOn(macroService, 'getMacroById').mockRejectedValue(failure);
    await expect(state().getMacroById(5)).rejects.toBe(failure);
    expect(console.error).toHaveBeenCalledWith('Failed to fetch macro:', failure);
  });
});
