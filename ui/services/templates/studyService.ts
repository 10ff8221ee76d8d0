/** The catalogue of studies (kinds of examination), over "/api/v2/studies". */
import { apiClient } from '../../core/api';
import type { Study } from '../../core/records/types';
import type { BackendClient } from '../shared/backend';
import { withQuery } from '../shared/query';
import { expectList, expectObject, readStudy } from '../shared/responses';

export function createStudyService(client: BackendClient) {
  return {
    /** All studies, or those of one modality. */
    async getStudies(modality?: string): Promise<Study[]> {
      const answer = expectObject(await client.get(withQuery('/api/v2/studies', { modality: modality || undefined })), 'studies list');
      return expectList(answer, 'studies', 'studies list').map(readStudy);
    },
  };
}

export type StudyService = ReturnType<typeof createStudyService>;

export const studyService: StudyService = createStudyService(apiClient);
