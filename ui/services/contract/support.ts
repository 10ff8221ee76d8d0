/// <reference types="node" />
/**
 * What the contract tests share: the running services' addresses (set by scripts/test-contract),
 * identity-emulator accounts, and pointing the page's one backend client at the services as a
 * signed-in user.
 */
import { randomUUID } from 'node:crypto';
import { apiClient } from '../../core/api';

// The backend client announces each request's outcome on the page's window; Node has none, so a
// bare event target stands in for it.
if (typeof globalThis.window === 'undefined') {
  Object.assign(globalThis, { window: new EventTarget() });
}

function required(name: string): string {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run these tests through scripts/test-contract`);
  return value;
}

export const services = {
  backendUrl: required('QF_CONTRACT_BACKEND_URL'),
  collectorUrl: required('QF_CONTRACT_COLLECTOR_URL'),
  authEmulatorHost: required('QF_CONTRACT_AUTH_EMULATOR_HOST'),
  speechUrl: required('QF_CONTRACT_SPEECH_URL'),
  projectId: process.env.QF_CONTRACT_PROJECT_ID ?? 'demo-quorix-flow',
};

async function toolkit(path: string, body: unknown, headers: Record<string, string> = {}): Promise<Record<string, unknown>> {
  const response = await fetch(`http://${services.authEmulatorHost}/identitytoolkit.googleapis.com/v1/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: JSON.stringify(body),
  });
  const json = (await response.json()) as Record<string, unknown>;
  if (!response.ok) throw new Error(`identity emulator ${path}: ${JSON.stringify(json)}`);
  return json;
}

export interface Account {
  email: string;
  password: string;
  uid: string;
  /** A current identity token for the account (with its role claim, if one was given). */
  idToken: string;
}

/** A new emulator account, signed in; `role` becomes its role claim (the backend copies it). */
export async function createAccount(role?: string): Promise<Account> {
  const email = `c-${randomUUID().slice(0, 8)}@example.test`;
  const password = 'secret-pass-1';
  const created = await toolkit('accounts:signUp?key=any', { email, password, returnSecureToken: true });
  const uid = String(created.localId);
  if (role) {
    await toolkit(
      `projects/${services.projectId}/accounts:update`,
      { localId: uid, customAttributes: JSON.stringify({ role }) },
      { Authorization: 'Bearer owner' },
    );
  }
  // Signing in again gives a token that carries the claim.
  const signedIn = await toolkit('accounts:signInWithPassword?key=any', { email, password, returnSecureToken: true });
  return { email, password, uid, idToken: String(signedIn.idToken) };
}

/**
 * Points the page's backend client at the running backend as `account` and logs in there (the
 * backend makes its user record, with the role claim, at the first login).
 */
export async function useAccount(account: Account): Promise<void> {
  apiClient.setBaseUrl(services.backendUrl);
  apiClient.setToken(account.idToken);
  apiClient.setCurrentUserSource(() => ({ getIdToken: async () => account.idToken }));
  await apiClient.post('/api/v2/auth/login', { id_token: account.idToken });
}
