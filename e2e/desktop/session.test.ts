// Accounts in the real program: signing up, out and in against the identity emulator and the
// backend, and a session that outlives the program on the same data.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { By } from 'selenium-webdriver';
import { waitFor } from '../support/wait.ts';
import { desktopTest, useDevstack } from '../support/flow.ts';
import { DesktopApp } from '../support/desktop.ts';
import { at, choose, clickButton, fill, heading, leaveJourneyForSignIn, newEmail, noPageErrors, shown, signIn, testPassword as password, userMenuShows, useTheme } from '../support/page.ts';

const devstack = useDevstack();

desktopTest('signs up, signs out, and signs in again after a wrong password', async (app) => {
  const email = newEmail();
  await leaveJourneyForSignIn(app);
  for (const theme of ['dark', 'light'] as const) {
    await useTheme(app, theme);
    await app.screenshot(`sign-in-${theme}`);
  }

  await clickButton(app, 'Sign up');
  await heading(app, 'Create Account');
  // Checked on submit: every field says what is wrong with it.
  await clickButton(app, 'Create Account');
  await app.waitForText('Name must be at least 2 characters');
  await app.waitForText('Please select a specialization');

  await fill(app, 'Enter your full name', 'Tomás Okafor');
  await fill(app, 'Enter your email', email);
  await fill(app, 'Create a password', password);
  await choose(app, 'Specialization', 'Interventional Radiology');
  await choose(app, 'Region', 'European Union');
  await app.screenshot('sign-up-filled');
  await clickButton(app, 'Create Account');

  await at(app, '/');
  // The name given at sign-up is the profile's name.
  await userMenuShows(app, 'Tomás Okafor');
  await app.screenshot('signed-in');

  // A click that lands while the page is still drawing its first screen may not open the menu:
  // click again (after a pause long enough for an opened menu to show) until the item is there.
  const logOut = `//*[@role='menuitem'][contains(normalize-space(.), 'Log out')]`;
  await waitFor(
    'the user menu to open',
    async () => {
      if ((await app.driver.findElements(By.xpath(logOut))).length > 0) return true;
      await (await shown(app, `//button[@aria-label='User menu']`, 'the user menu')).click();
      return false;
    },
    { intervalMs: 1000 },
  );
  await (await shown(app, logOut, 'the "Log out" item')).click();
  // The program has had an account now, so signing out leads to sign-in rather than the journey.
  await at(app, '/auth');

  await signIn(app, email, 'not-the-password');
  await app.waitForText('Invalid email or password. Please try again.');
  await app.screenshot('wrong-password');
  assert.equal(await app.driver.getCurrentUrl(), 'qf://app/auth');

  await fill(app, 'Enter your password', password);
  await clickButton(app, 'Sign In');
  await at(app, '/');
  await userMenuShows(app, 'Tomás Okafor');
  noPageErrors(app);
});

test('a session outlives the program on the same data', { timeout: 180_000 }, async () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'qf-e2e-restart-'));
  const email = newEmail();
  try {
    const first = await DesktopApp.launch({ name: 'session-before-restart', devstack: devstack(), dataDir });
    try {
      await leaveJourneyForSignIn(first);
      await clickButton(first, 'Sign up');
      await fill(first, 'Enter your full name', 'Ines Duarte');
      await fill(first, 'Enter your email', email);
      await fill(first, 'Create a password', password);
      await choose(first, 'Specialization', 'Diagnostic Radiology');
      await choose(first, 'Region', 'India');
      await clickButton(first, 'Create Account');
      await at(first, '/');
      await userMenuShows(first, 'Ines Duarte');
    } catch (error) {
      await first.recordFailure(error);
      throw error;
    } finally {
      await first.close();
    }

    const again = await DesktopApp.launch({ name: 'session-after-restart', devstack: devstack(), dataDir });
    try {
      // Straight to the signed-in main screen: no journey, no sign-in form.
      await userMenuShows(again, 'Ines Duarte');
      await at(again, '/');
      const text = (await again.driver.executeScript('return document.body.innerText;')) as string;
      assert.doesNotMatch(text, /Welcome Back|Hello, Doctor\./);
      for (const theme of ['light', 'dark'] as const) {
        await useTheme(again, theme);
        await again.screenshot(`restarted-${theme}`);
      }
    } catch (error) {
      await again.recordFailure(error);
      throw error;
    } finally {
      await again.close();
    }
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});
