/**
 * What the browser flows share: the ports and folders the test script set up, the browser,
 * the identity emulator's REST interface and the devstack's service process.
 */
import { execFile } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { randomUUID } from 'node:crypto';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

const run = promisify(execFile);

function required(name: string): string {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set; run the flows through scripts/test-browser`);
  return value;
}

export const env = {
  uiPort: Number(required('QF_BROWSER_UI_PORT')),
  uiDist: required('QF_BROWSER_UI_DIST'),
  backendPort: Number(required('QF_DEVSTACK_BACKEND_PORT')),
  collectorPort: Number(required('QF_DEVSTACK_COLLECTOR_PORT')),
  authPort: Number(required('QF_DEVSTACK_AUTH_PORT')),
  projectId: process.env.QF_DEVSTACK_PROJECT_ID ?? 'demo-quorix-flow',
  devstackData: required('QF_DEVSTACK_DATA'),
  shots: join(process.env.QF_RESULTS_DIR ?? '/tmp', 'e2e'),
  root: resolve(import.meta.dirname, '../..'),
};

export const appUrl = (path = '/') => `http://127.0.0.1:${env.uiPort}${path}`;

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

/** A fresh profile: empty storage, as on a first start. */
export async function freshPage(browser: Browser): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  return { context, page };
}

export async function screenshot(page: Page, name: string): Promise<void> {
  mkdirSync(env.shots, { recursive: true });
  await page.screenshot({ path: join(env.shots, `${name}.png`) });
}

/** Stores the theme the next load starts with. */
export async function setTheme(page: Page, theme: 'light' | 'dark'): Promise<void> {
  await page.evaluate((value) => {
    const stored = JSON.parse(localStorage.getItem('app-storage') ?? 'null') as { state?: object } | null;
    const state = { sidebarCollapsed: false, onboardingCompleted: false, ...(stored?.state ?? {}), theme: value };
    localStorage.setItem('app-storage', JSON.stringify({ state, version: 0 }));
  }, theme);
}

async function toolkit(path: string, body: unknown, headers: Record<string, string> = {}) {
  const response = await fetch(`http://127.0.0.1:${env.authPort}/identitytoolkit.googleapis.com/v1/${path}`, {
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
}

/** An emulator account with an optional role claim (the backend copies it at sign-in). */
export async function createAccount(role?: string): Promise<Account> {
  const email = `u-${randomUUID().slice(0, 8)}@example.test`;
  const password = 'secret-pass-1';
  const created = await toolkit('accounts:signUp?key=any', { email, password, returnSecureToken: true });
  const uid = String(created.localId);
  if (role) {
    await toolkit(
      `projects/${env.projectId}/accounts:update`,
      { localId: uid, customAttributes: JSON.stringify({ role }) },
      { Authorization: 'Bearer owner' },
    );
  }
  return { email, password, uid };
}

export function newEmail(): string {
  return `u-${randomUUID().slice(0, 8)}@example.test`;
}

/** Stops the backend and collector process (the emulator keeps running). */
export async function stopBackend(): Promise<void> {
  const pid = Number(readFileSync(join(env.devstackData, 'run', 'service.pid'), 'utf8').trim());
  process.kill(pid, 'SIGTERM');
  for (;;) {
    try {
      process.kill(pid, 0);
    } catch {
      return;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Starts the backend again; returns once it answers its health check. */
export async function startBackend(): Promise<void> {
  await run(join(env.root, 'scripts', 'devstack'), ['start'], { env: process.env });
}

/** Reads usage events back from the collector. */
export async function collectedEvents(query: Record<string, string>): Promise<Array<Record<string, unknown>>> {
  const url = new URL(`http://127.0.0.1:${env.collectorPort}/api/v1/events`);
  for (const [key, value] of Object.entries(query)) url.searchParams.set(key, value);
  const response = await fetch(url);
  if (!response.ok) throw new Error(`collector answered ${response.status}`);
  const body = (await response.json()) as { events?: Array<Record<string, unknown>> } | Array<Record<string, unknown>>;
  return Array.isArray(body) ? body : (body.events ?? []);
}

/** Polls `probe` until it gives a truthy value (or the time is up). */
export async function eventually<T>(probe: () => Promise<T | null | undefined | false>, timeoutMs = 15_000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`condition not met in ${timeoutMs} ms${last ? `: ${String(last)}` : ''}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}
