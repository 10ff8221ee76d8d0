/**
 * The UI in Chromium against the local services: first start, sign-up, sign-in, sessions that
 * survive a reload, role routing, the backend-down screen and usage events.
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import type { Server } from 'node:http';
import type { Browser, Page } from 'playwright-core';
import {
  appUrl,
  collectedEvents,
  createAccount,
  env,
  eventually,
  freshPage,
  launchBrowser,
  newEmail,
  screenshot,
  setTheme,
  startBackend,
  stopBackend,
} from './harness.ts';
import { serveFolder } from './staticServer.ts';

let browser: Browser;
let server: Server;

before(async () => {
  server = await serveFolder(env.uiDist, env.uiPort);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
});

const path = (page: Page) => new URL(page.url()).pathname;

async function signIn(page: Page, email: string, password: string) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Sign In' }).click();
}

/**
 * Makes the browser look like one that was set up before the first-run journey existed (asked for
 * the microphone, no journey under way), so that signing in leads straight to the main page.
 */
async function passJourney(page: Page) {
  await page.evaluate(() => {
    localStorage.setItem('microphone_permission_requested', 'true');
    localStorage.removeItem('qf_journey_v1');
  });
}

/** Signs in from the sign-in page, past the first-run journey. */
async function signInAndSkipSetup(page: Page, email: string, password: string) {
  await page.goto(appUrl('/auth'));
  await passJourney(page);
  await signIn(page, email, password);
}

describe('browser flows', () => {
  it('a first start lands on onboarding, and the way to an account leads to sign-in', async () => {
    const { context, page } = await freshPage(browser);
    await page.goto(appUrl('/'));
    await page.waitForURL('**/onboarding');
    await page.getByText('What can we call you?').waitFor();
    await page.getByRole('button', { name: 'Log in' }).click();
    await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
    for (const theme of ['dark', 'light'] as const) {
      await setTheme(page, theme);
      await page.reload();
      await page.getByRole('heading', { name: 'Welcome Back' }).waitFor();
      await screenshot(page, `auth-${theme}`);
    }
    await context.close();
  });

  it('signs up, keeps the session over a reload, signs out and signs in again', async () => {
    const { context, page } = await freshPage(browser);
    const email = newEmail();
    await page.goto(appUrl('/auth'));
    await passJourney(page);
    await page.getByRole('button', { name: 'Sign up' }).click();
    await page.getByRole('heading', { name: 'Create Account' }).waitFor();

    // Validation runs on submit and names each field's problem.
    await page.getByRole('button', { name: 'Create Account' }).click();
    await page.getByText('Name must be at least 2 characters').waitFor();
    await page.getByText('Please select a specialization').waitFor();

    await page.getByLabel('Full Name').fill('Asha Menon');
    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Password', { exact: true }).fill('secret-pass-1');
    await page.getByRole('combobox', { name: 'Specialization' }).click();
    await page.getByRole('option', { name: 'Nuclear Medicine' }).click();
    await page.getByRole('combobox', { name: 'Region' }).click();
    await page.getByRole('option', { name: 'India' }).click();
    await page.getByRole('button', { name: 'Create Account' }).click();

    await page.waitForURL(appUrl('/'));
    // The name typed at sign-up reached the profile (the backend's own default is the e-mail's local part).
    const menu = page.getByRole('button', { name: 'User menu' });
    await menu.getByText('Asha Menon').waitFor();

    await page.reload();
    await menu.getByText('Asha Menon').waitFor();
    assert.equal(path(page), '/');

    await menu.click();
    await page.getByRole('menuitem', { name: 'Log out' }).click();
    // The device has had an account now: the landing route is sign-in, not onboarding.
    await page.waitForURL('**/auth');

    await signIn(page, email, 'wrong-password');
    await page.getByText('Invalid email or password. Please try again.').waitFor();
    assert.equal(path(page), '/auth');

    await page.getByLabel('Password', { exact: true }).fill('secret-pass-1');
    await page.getByRole('button', { name: 'Sign In' }).click();
    await page.waitForURL(appUrl('/'));
    await menu.getByText('Asha Menon').waitFor();
    await context.close();
  });

  it('sends a QC reviewer to the QC dashboard and keeps a radiologist out of insights', async () => {
    const reviewer = await createAccount('qc_reviewer');
    const radiologist = await createAccount();

    const qc = await freshPage(browser);
    await signInAndSkipSetup(qc.page, reviewer.email, reviewer.password);
    await qc.page.waitForURL('**/qc-dashboard');
    await qc.page.getByRole('heading', { name: 'QC Overview' }).waitFor();
    await qc.page.getByText('No saved reviews yet').waitFor();
    await saveQcReviews(qc.page, 3);
    for (const theme of ['dark', 'light'] as const) {
      await setTheme(qc.page, theme);
      await qc.page.reload();
      await qc.page.getByText('Showing 3 most recent').waitFor();
      await screenshot(qc.page, `qc-dashboard-${theme}`);
    }
    await qc.page.getByRole('button', { name: 'View all reviews' }).click();
    await qc.page.waitForURL('**/qc-history');
    await qc.page.getByText('3 reviews saved').waitFor();
    await screenshot(qc.page, 'qc-history-light');
    await qc.context.close();

    const rad = await freshPage(browser);
    await signInAndSkipSetup(rad.page, radiologist.email, radiologist.password);
    await rad.page.waitForURL(appUrl('/'));
    await rad.page.goto(appUrl('/insights'));
    await rad.page.waitForURL(appUrl('/'));
    await rad.page.getByRole('heading', { name: 'System Overview', level: 2 }).waitFor();
    await rad.context.close();
  });

  it('records the session start at the collector', async () => {
    const account = await createAccount();
    const { context, page } = await freshPage(browser);
    await signInAndSkipSetup(page, account.email, account.password);
    const [event] = await eventually(async () => {
      const events = await collectedEvents({ event_type: 'session_started', user_id: account.uid });
      return events.length > 0 ? events : null;
    });
    assert.equal(event.phase, 'session');
    assert.equal(event.pipeline_version, 'v3');
    await context.close();
  });

  it('covers the window while the backend is down and clears itself when it returns', async () => {
    const account = await createAccount();
    const { context, page } = await freshPage(browser);
    await signInAndSkipSetup(page, account.email, account.password);
    await page.getByRole('heading', { name: 'System Overview', level: 2 }).waitFor();

    await stopBackend();
    try {
      // Going offline and back makes the page check the backend, which is now gone.
      await context.setOffline(true);
      await page.getByRole('heading', { name: 'No Internet Connection' }).waitFor();
      await screenshot(page, 'no-internet-dark');
      await context.setOffline(false);
      const heading = page.getByRole('heading', { name: /We're Experiencing High Traffic/ });
      await heading.waitFor();
      for (const theme of ['dark', 'light'] as const) {
        await page.evaluate((value) => document.documentElement.classList.toggle('dark', value === 'dark'), theme);
        await screenshot(page, `backend-down-${theme}`);
      }
    } finally {
      await startBackend();
    }
    // The periodic check notices the backend again without any action.
    await page.getByRole('heading', { name: /We're Experiencing High Traffic/ }).waitFor({ state: 'detached', timeout: 15_000 });
    await page.getByRole('heading', { name: 'System Overview', level: 2 }).waitFor();
    await context.close();
  });
});

/** Saves `count` QC reviews as the signed-in user, straight through the backend. */
async function saveQcReviews(page: Page, count: number): Promise<void> {
  const backend = `http://127.0.0.1:${env.backendPort}/agentic`;
  const answers = await page.evaluate(
    async ({ backend, count }) => {
      const token = localStorage.getItem('firebase_id_token');
      const statuses: number[] = [];
      for (let n = 0; n < count; n += 1) {
        const response = await fetch(`${backend}/api/v5/qc-review/save`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
          body: JSON.stringify({
            patient_info: { age: 50 + n, gender: n % 2 ? 'F' : 'M', modality: 'CT', study_name: 'CT Chest Plain', history: '', organs: [] },
            source_report: 'FINDINGS:\nMild effusion.',
            original_source_report: 'FINDINGS:\nMild effusion.',
            edited_report: 'FINDINGS:\nModerate effusion.',
            edited_sections: [{ name: 'FINDINGS', body: 'Moderate effusion.', changed: true }],
            rejected_sections: n === 2 ? ['IMPRESSION'] : [],
            change_type: n === 1 ? 'add' : 'replace',
            execution_path: 'surgical',
            critic_passed: n !== 1,
          }),
        });
        statuses.push(response.status);
      }
      return statuses;
    },
    { backend, count },
  );
  assert.deepEqual(answers, Array(count).fill(201));
}
