/** Smart macros, the user's own and the system ones, over "/api/v2/macros". */
import { apiClient } from '../../core/api';
import type { Macro, MacroActivation, MacroListItem, MacroWrite } from '../../core/records/types';
import type { BackendClient } from '../shared/backend';
import { fetchAllPages } from '../shared/paging';
import { idSegment, withQuery } from '../shared/query';
import { readActivation, readMacro, readMacrosPage, type MacrosPageResult } from './macroRecords';

const BASE = '/api/v2/macros';

export interface MacroListOptions {
  page?: number;
  page_size?: number;
  is_active?: boolean;
  /** Sent only when it has text. */
  pathology?: string;
}

const listQuery = (path: string, options: MacroListOptions) =>
  withQuery(path, {
    page: options.page,
    page_size: options.page_size,
    is_active: options.is_active,
    pathology: options.pathology?.trim() ? options.pathology : undefined,
  });

export function createMacroService(client: BackendClient) {
  const service = {
    async listMacros(options: MacroListOptions = {}): Promise<MacrosPageResult> {
      return readMacrosPage(await client.get(listQuery(BASE, options)));
    },

    async listSystemMacros(options: MacroListOptions = {}): Promise<MacrosPageResult> {
      return readMacrosPage(await client.get(listQuery(`${BASE}/system`, options)));
    },

    /** Every active macro of one tab, own or system (the search of the macros tab). */
    listAllActiveMacros(system: boolean): Promise<MacroListItem[]> {
      const list = system ? service.listSystemMacros : service.listMacros;
      return fetchAllPages(async (page, page_size) => {
        const result = await list({ page, page_size, is_active: true });
        return { items: result.macros, total_pages: result.pagination.total_pages };
      });
    },

    async getMacroById(id: number): Promise<Macro> {
      return readMacro(await client.get(`${BASE}/${idSegment(id)}`));
    },

    async createMacro(record: MacroWrite): Promise<Macro> {
      return readMacro(await client.post(BASE, record));
    },

    async updateMacro(id: number, record: MacroWrite): Promise<Macro> {
      return readMacro(await client.put(`${BASE}/${idSegment(id)}`, record));
    },

    /** Deleting a macro is deactivating it: it leaves the active list and can be activated again. */
    async deactivateMacro(id: number): Promise<MacroActivation> {
      return readActivation(await client.patch(`${BASE}/${idSegment(id)}/deactivate`), id);
    },

    async activateMacro(id: number): Promise<MacroActivation> {
      return readActivation(await client.patch(`${BASE}/${idSegment(id)}/activate`), id);
    },
  };
  return service;
}

export type MacroService = ReturnType<typeof createMacroService>;

export const macroService: MacroService = createMacroService(apiClient);
