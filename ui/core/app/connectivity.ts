import { normalizeBaseUrl } from '../api/urls';
import { settings } from '../settings';
import { ConnectivityWatcher } from './ConnectivityWatcher';

/** The page's one watcher; it checks the backend named by the deployment settings. */
export const connectivityWatcher = new ConnectivityWatcher({
  healthUrl: () => `${normalizeBaseUrl(settings().backendUrl)}/health`,
});
