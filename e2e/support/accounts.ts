// Accounts made outside the program, through the identity emulator's own API: a role other than
// the radiologist's can only be given there (as the account's `role` custom claim), the way an
// administrator would give it. The program then signs in with the account through its form.
import type { Devstack } from './devstack.ts';
import type { DesktopApp } from './desktop.ts';
import { at, leaveJourneyForSignIn, newEmail, signIn, testPassword } from './page.ts';

const PROJECT_ID = process.env.QF_DEVSTACK_PROJECT_ID ?? 'demo-quorix-flow';

async function toolkit(stack: Devstack, path: string, body: unknown, headers: Record<string, string> = {}): Promise<Record<string, unknown>> {
  const answer = await fetch(`http://${stack.authEmulatorHost}/identitytoolkit.googleapis.com/v1/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: JSON.stringify(body),
  });
  const json = (await answer.json()) as Record<string, unknown>;
  if (!answer.ok) throw new Error(`identity emulator ${path} answered ${answer.status}: ${JSON.stringify(json)}`);
  return json;
}

export interface EmulatorAccount {
  email: string;
  password: string;
  uid: string;
}

/** A new account with a display name and, when given, a role claim. */
export async function createAccount(stack: Devstack, name: string, role?: string): Promise<EmulatorAccount> {
  const email = newEmail();
  const created = await toolkit(stack, 'accounts:signUp?key=any', { email, password: testPassword, returnSecureToken: true });
  const uid = String(created.localId);
  await toolkit(
    stack,
    `projects/${PROJECT_ID}/accounts:update`,
    { localId: uid, displayName: name, ...(role ? { customAttributes: JSON.stringify({ role }) } : {}) },
    // The emulator takes this bearer as the project owner's.
    { Authorization: 'Bearer owner' },
  );
  return { email, password: testPassword, uid };
}

/**
 * Makes a QC reviewer and signs the freshly launched program in with it, from the first start
 * to the QC dashboard. Answers the account.
 */
export async function signInNewQcReviewer(app: DesktopApp, stack: Devstack, name: string): Promise<EmulatorAccount> {
  const account = await createAccount(stack, name, 'qc_reviewer');
  await leaveJourneyForSignIn(app);
  await signIn(app, account.email, account.password);
  await at(app, '/qc-dashboard');
  return account;
}
