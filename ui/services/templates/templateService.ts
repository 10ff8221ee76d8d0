/** The user's templates and the system templates, over the backend's "/api/v2/templates". */
import { apiClient } from '../../core/api';
import type { Template, TemplateListItem } from '../../core/records/types';
import type { BackendClient } from '../shared/backend';
import { fetchAllPages } from '../shared/paging';
import { idSegment, withQuery } from '../shared/query';
import { documentToStructure, structureToDocument, type TemplateDocument } from './templateDocument';
import { readTemplate, readTemplatePage, type TemplatePage } from './templateRecords';

const BASE = '/api/v2/templates';

export interface TemplateListOptions {
  page?: number;
  page_size?: number;
  is_active?: boolean;
}

/** A template with its content converted to the editor's document. */
export type TemplateWithDocument = Omit<Template, 'structure'> & { structure: TemplateDocument };

/** What the template drawer saves; `structure` is the editor's document. */
export interface TemplateWrite {
  name: string;
  study_fk: number;
  description: string;
  protocol: string | null;
  structure: TemplateDocument;
  referring_physician_fk: number | null;
}

function withDocument(value: unknown): TemplateWithDocument {
  const template = readTemplate(value);
  return { ...template, structure: structureToDocument(template.structure) };
}

/** The stored section list for whatever the caller holds (a document, or a structure read earlier). */
function storedStructure(structure: unknown) {
  return documentToStructure(structureToDocument(structure));
}

const listQuery = (path: string, options: TemplateListOptions) =>
  withQuery(path, { page: options.page, page_size: options.page_size, is_active: options.is_active });

export function createTemplateService(client: BackendClient) {
  const service = {
    async getPaginatedTemplates(options: TemplateListOptions = {}): Promise<TemplatePage> {
      return readTemplatePage(await client.get(listQuery(BASE, options)));
    },

    async getSystemTemplates(options: TemplateListOptions = {}): Promise<TemplatePage> {
      return readTemplatePage(await client.get(listQuery(`${BASE}/system`, options)));
    },

    /** Every active template of the user. */
    getTemplates(): Promise<TemplateListItem[]> {
      return fetchAllPages((page, page_size) => service.getPaginatedTemplates({ page, page_size, is_active: true }));
    },

    /** Every active system template (the library's search on the system tab). */
    getAllSystemTemplates(): Promise<TemplateListItem[]> {
      return fetchAllPages((page, page_size) => service.getSystemTemplates({ page, page_size, is_active: true }));
    },

    async getTemplate(id: number): Promise<TemplateWithDocument> {
      return withDocument(await client.get(`${BASE}/${idSegment(id)}`));
    },

    async createTemplate(record: TemplateWrite): Promise<TemplateWithDocument> {
      const body = { ...record, structure: storedStructure(record.structure) };
      return withDocument(await client.post(BASE, body));
    },

    async updateTemplate(id: number, changes: Partial<TemplateWrite>): Promise<TemplateWithDocument> {
      const body: Record<string, unknown> = { ...changes };
      if (changes.structure !== undefined) body.structure = storedStructure(changes.structure);
      return withDocument(await client.put(`${BASE}/${idSegment(id)}`, body));
    },

    async deleteTemplate(id: number): Promise<void> {
      try {
        await client.delete(`${BASE}/${idSegment(id)}`);
      } catch (error) {
        console.error('DELETE request failed:', error);
        throw error;
      }
    },
  };
  return service;
}

export type TemplateService = ReturnType<typeof createTemplateService>;

export const templateService: TemplateService = createTemplateService(apiClient);
