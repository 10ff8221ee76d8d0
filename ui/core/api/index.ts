import { settings } from '../settings';
import { ApiClient } from './ApiClient';

export { ApiClient, DEFAULT_TIMEOUT_MS, TOKEN_STORAGE_KEY, shouldRetryWithFallback } from './ApiClient';
export type { CurrentUserSource, GetOptions, TokenUser } from './ApiClient';
export { NetworkError } from './NetworkError';
export { buildFallbackBaseUrl, normalizeBaseUrl } from './urls';

/** The page's one backend client. */
export const apiClient = new ApiClient(settings().backendUrl);
