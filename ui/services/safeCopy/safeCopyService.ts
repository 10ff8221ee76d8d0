/** The copy settings over the backend's user profile ("/api/v2/auth/me", "/api/v2/auth/profile"). */
import { apiClient } from '../../core/api';
import type { BackendClient } from '../shared/backend';
import { readSafeCopy, type SafeCopySettings, type StoredSafeCopy } from './safeCopySettings';

interface ProfileAnswer {
  preferences?: unknown;
}

export function createSafeCopyService(client: Pick<BackendClient, 'get' | 'put'>) {
  return {
    async load(): Promise<SafeCopySettings> {
      try {
        return readSafeCopy((await client.get<ProfileAnswer>('/api/v2/auth/me')).preferences);
      } catch (error) {
        console.error('Failed to load copy settings:', error);
        throw error;
      }
    },

    /** Stores the keys given (others stay as they are) and answers the settings as now stored. */
    async save(changes: StoredSafeCopy): Promise<SafeCopySettings> {
      try {
        return readSafeCopy((await client.put<ProfileAnswer>('/api/v2/auth/profile', { safe_copy: changes })).preferences);
      } catch (error) {
        console.error('Failed to save copy settings:', error);
        throw error;
      }
    },
  };
}

export type SafeCopyService = ReturnType<typeof createSafeCopyService>;

export const safeCopyService = createSafeCopyService(apiClient);
