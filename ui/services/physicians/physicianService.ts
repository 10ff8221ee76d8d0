/** Referring physicians and their per-study notes, over "/api/v2/physicians". */
import { apiClient } from '../../core/api';
import type { Physician, PhysicianListItem, PhysicianWrite } from '../../core/records/types';
import type { BackendClient } from '../shared/backend';
import { idSegment, withQuery } from '../shared/query';
import { readPhysician, readPhysicianList, readPhysiciansPage, type PhysiciansPageResult } from './physicianRecords';

const BASE = '/api/v2/physicians';

export interface PhysicianListOptions {
  page?: number;
  page_size?: number;
  is_active?: boolean;
}

export function createPhysicianService(client: BackendClient) {
  return {
    async listPhysicians(options: PhysicianListOptions = {}): Promise<PhysiciansPageResult> {
      const path = withQuery(BASE, { page: options.page, page_size: options.page_size, is_active: options.is_active });
      return readPhysiciansPage(await client.get(path));
    },

    /** Every active physician of the user (the physician pickers). */
    async getAllPhysicians(): Promise<PhysicianListItem[]> {
      return readPhysicianList(await client.get(`${BASE}/all`));
    },

    async getPhysicianById(id: number): Promise<Physician> {
      return readPhysician(await client.get(`${BASE}/${idSegment(id)}`));
    },

    async createPhysician(record: PhysicianWrite): Promise<Physician> {
      return readPhysician(await client.post(BASE, record));
    },

    /** `study_notes` as a list replaces the notes (an empty list removes them); null or absent keeps them. */
    async updatePhysician(id: number, record: PhysicianWrite): Promise<Physician> {
      return readPhysician(await client.put(`${BASE}/${idSegment(id)}`, record));
    },

    async deletePhysician(id: number): Promise<void> {
      await client.delete(`${BASE}/${idSegment(id)}`);
    },
  };
}

export type PhysicianService = ReturnType<typeof createPhysicianService>;

export const physicianService: PhysicianService = createPhysicianService(apiClient);
