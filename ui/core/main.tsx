import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../assets/styles.css';
import { apiClient } from './api';
import { firebaseIdentity } from './auth';
import { installMediaDevicesShim } from '../dictation/microphone/mediaDevicesShim';
import { migrateShortcutKeys } from '../dictation/shortcuts/shortcutStorage';
import { loadSessionReplay } from './app/sessionReplay';
import { Root } from './app/Root';
import { loadDeploymentOverrides } from './settings';

installMediaDevicesShim();
// Old shortcut keys move to their current names before anything reads them.
migrateShortcutKeys();
const deployment = await loadDeploymentOverrides();
apiClient.setBaseUrl(deployment.backendUrl);
apiClient.setCurrentUserSource(() => firebaseIdentity.currentUser());
loadSessionReplay(deployment.clarityProjectId);

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}
