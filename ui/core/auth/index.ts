import { apiClient } from '../api';
import { createAuthService } from './authService';
import { firebaseIdentity } from './identity';

export { convertBackendUserV2, normalizeDetailLevel } from './convert';
export type { ProfileChanges, SignupData } from './authService';
export type { Identity, IdentityUser } from './identity';
export { firebaseIdentity };

/** The page's account operations, over the provider and the backend client. */
export const authService = createAuthService(firebaseIdentity, apiClient);
