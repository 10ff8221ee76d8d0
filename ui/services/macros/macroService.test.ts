import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api';
import { fakeBackend, ok } from '../shared/fakeBackend';
import { createMacroService } from './macroService';
import { buildMacroWrite } from './macroWrite';

const emptyPage = ok({ macros: [], pagination: { page: 1, page_size: 12, total: 0, total_pages: 0, has_next: false, has_prev: false } });

const listItem = (id: number) => ({
  id,
  pathology: `P${id}`,
  standard_description: 'text',
  is_active: true,
  created_at: '2024-05-01T10:00:00Z',
  updated_at: '2024-05-02T10:00:00Z',
  study_count: 2,
});

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('macro lists', () => {
  it.each([
    ['no options', {}, ''],
    ['a blank pathology is not sent', { page: 1, pathology: '  ' }, '?page=1'],
    ['every key', { page: 2, page_size: 12, is_active: true, pathology: 'pneu mo' }, '?page=2&page_size=12&is_active=true&pathology=pneu+mo'],
    ['is_active false', { is_active: false }, '?is_active=false'],
  ])('sends the query keys that are given: %s', async (_name, options, query) => {
    const backend = fakeBackend([emptyPage, emptyPage]);
    const service = createMacroService(backend.client);
    await service.listMacros(options);
    await service.listSystemMacros(options);
    expect(backend.requests.map((r) => r.path)).toEqual([`/api/v2/macros${query}`, `/api/v2/macros/system${query}`]);
  });

  it('reads a page, a missing study count as 0', async () => {
    const { study_count: _count, ...withoutCount } = listItem(2);
    const backend = fakeBackend([
      ok({ macros: [listItem(1), withoutCount], pagination: { page: 1, page_size: 12, total: 2, total_pages: 1, has_next: false, has_prev: false } }),
    ]);
    const { macros, pagination } = await createMacroService(backend.client).listMacros();
    expect(macros.map((m) => [m.id, m.study_count])).toEqual([
      [1, 2],
      [2, 0],
    ]);
    expect(pagination.total).toBe(2);
  });

  it.each([
    ['without "macros"', { pagination: { page: 1, page_size: 12, total: 0, total_pages: 0 } }],
    ['with a macro without pathology', { macros: [{ id: 1 }], pagination: { page: 1, page_size: 12, total: 1, total_pages: 1 } }],
    ['with paging numbers missing', { macros: [], pagination: { page: 1 } }],
  ])('refuses a page %s', async (_name, body) => {
    await expect(createMacroService(fakeBackend([ok(body)]).client).listMacros()).rejects.toBeInstanceOf(NetworkError);
  });

  it('fetches every active macro of a tab by pages of 100', async () => {
    const full = Array.from({ length: 100 }, (_, i) => listItem(i + 1));
    const backend = fakeBackend([
      ok({ macros: full, pagination: { page: 1, page_size: 100, total: 101, total_pages: 2 } }),
      ok({ macros: [listItem(101)], pagination: { page: 2, page_size: 100, total: 101, total_pages: 2 } }),
    ]);
    const all = await createMacroService(backend.client).listAllActiveMacros(true);
    expect(all).toHaveLength(101);
    expect(backend.requests.map((r) => r.path)).toEqual([
      '/api/v2/macros/system?page=1&page_size=100&is_active=true',
      '/api/v2/macros/system?page=2&page_size=100&is_active=true',
    ]);
  });
});

describe('one macro', () => {
  it('fills a detail without studies or system flag', async () => {
    const backend = fakeBackend([ok({ id: 4, pathology: 'Pneumonia', standard_description: 'Consolidation.', is_active: true })]);
    const macro = await createMacroService(backend.client).getMacroById(4);
    expect(backend.requests[0].path).toBe('/api/v2/macros/4');
    expect(macro).toMatchObject({ id: 4, studies: [], is_system_macro: false, referring_physician_fk: null });
  });

  it('creates and updates with the write record as the body', async () => {
    const detail = { id: 4, pathology: 'Pneumonia', standard_description: 'x', studies: [{ id: 1, study_name: 'Chest PA', modality: 'XRAY' }] };
    const backend = fakeBackend([{ status: 201, body: detail }, ok(detail)]);
    const service = createMacroService(backend.client);
    const record = buildMacroWrite({ pathology: ' Pneumonia ', standard_description: ' x\n', study_ids: [1], referring_physician_fk: null });
    await expect(service.createMacro(record)).resolves.toMatchObject({ studies: [{ id: 1 }] });
    await service.updateMacro(4, buildMacroWrite({ pathology: 'Pneumonia', standard_description: 'x', study_ids: [] }));
    expect(backend.requests.map((r) => [r.method, r.path, r.body])).toEqual([
      ['POST', '/api/v2/macros', { pathology: 'Pneumonia', standard_description: 'x', study_ids: [1], referring_physician_fk: null }],
      // No studies chosen is null; the detail page's dialog leaves the physician out so that it is kept.
      ['PUT', '/api/v2/macros/4', { pathology: 'Pneumonia', standard_description: 'x', study_ids: null }],
    ]);
  });

  it.each([
    ['deactivateMacro', '/api/v2/macros/3/deactivate', false],
    ['activateMacro', '/api/v2/macros/3/activate', true],
  ] as const)('%s sends PATCH without a body', async (operation, path, active) => {
    const backend = fakeBackend([ok({ message: 'done', macro_id: 3, is_active: active })]);
    await expect(createMacroService(backend.client)[operation](3)).resolves.toEqual({ message: 'done', macro_id: 3, is_active: active });
    expect(backend.requests[0]).toEqual({ method: 'PATCH', path, body: undefined });
  });

  it('refuses an activation answer without the flag', async () => {
    const backend = fakeBackend([ok({ message: 'done', macro_id: 3 })]);
    await expect(createMacroService(backend.client).activateMacro(3)).rejects.toThrow('Invalid response from server: macro activation has no flag "is_active"');
  });
});
