// Shared helpers of the HTTP-level tests: real accounts on the identity emulator, real tokens.
import { randomUUID } from 'node:crypto';
import { execFileSync } from 'node:child_process';

export const BACKEND = process.env.QF_TEST_BACKEND ?? 'http://127.0.0.1:8003/agentic';
export const COLLECTOR = process.env.QF_TEST_COLLECTOR ?? 'http://127.0.0.1:8010';
export const AUTH = process.env.QF_TEST_AUTH ?? 'http://127.0.0.1:9099';
export const PROJECT = process.env.QF_TEST_PROJECT ?? 'demo-quorix-flow';

const TOOLKIT = `${AUTH}/identitytoolkit.googleapis.com/v1`;

async function toolkit(path, body, headers = {}) {
  const res = await fetch(`${TOOLKIT}/${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`${path}: ${res.status} ${JSON.stringify(json)}`);
  return json;
}

export async function signIn(email, password) {
  const json = await toolkit('accounts:signInWithPassword?key=any', { email, password, returnSecureToken: true });
  return { token: json.idToken, uid: json.localId, email, password };
}

// Creates an emulator account (optionally with a "role" custom claim) and registers it.
export async function newUser({ role } = {}) {
  const email = `u-${randomUUID().slice(0, 8)}@example.test`;
  const password = 'secret-pass-1';
  let user = await toolkit('accounts:signUp?key=any', { email, password, returnSecureToken: true });
  if (role) {
    await toolkit(`projects/${PROJECT}/accounts:update`,
      { localId: user.localId, customAttributes: JSON.stringify({ role }) },
      { Authorization: 'Bearer owner' });
  }
  const session = await signIn(email, password);
  const login = await api(session, 'POST', '/api/v2/auth/login', { id_token: session.token });
  if (login.status !== 200) throw new Error(`login failed: ${login.status} ${JSON.stringify(login.body)}`);
  return { ...session, user: login.body.user };
}

// One backend call; answers status, parsed body (null for none) and headers.
export async function api(session, method, path, body, extraHeaders = {}) {
  const headers = { ...extraHeaders };
  if (session?.token) headers.Authorization = `Bearer ${session.token}`;
  let payload;
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    payload = typeof body === 'string' ? body : JSON.stringify(body);
  }
  const res = await fetch(`${BACKEND}${path}`, { method, headers, body: payload });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null, headers: res.headers };
}

export function unsignedToken(claims) {
  const enc = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  return `${enc({ alg: 'none', typ: 'JWT' })}.${enc(claims)}.`;
}

export async function makeReport(session, text, extra = {}) {
  const res = await api(session, 'POST', '/api/v2/reports', { transcript: 'dictation', restructure_report: text, ...extra });
  if (res.status !== 201) throw new Error(`create report: ${res.status} ${JSON.stringify(res.body)}`);
  return res.body;
}

// Moves a stored row's `created_at` to `iso`, straight in the running service's database: the
// API only ever stamps the present, and figures over time windows need older rows.
export function backdate(table, id, iso) {
  const data = process.env.QF_DEVSTACK_DATA;
  if (!data) throw new Error('QF_DEVSTACK_DATA must name the running devstack\'s data directory');
  if (!/^[a-z_]+$/.test(table) || !/^[\w-]+$/.test(String(id)) || Number.isNaN(Date.parse(iso))) {
    throw new Error(`backdate: bad arguments ${table} ${id} ${iso}`);
  }
  const sql = `UPDATE ${table} SET created_at = '${new Date(iso).toISOString()}' WHERE id = '${id}';` +
    ' SELECT changes();';
  const changed = execFileSync('sqlite3', ['-cmd', '.timeout 5000', `${data}/devstack.sqlite3`, sql],
    { encoding: 'utf8' }).trim();
  if (changed !== '1') throw new Error(`backdate: no row ${table} ${id}`);
}
