// The settings pages in the real program: a writing style chosen in settings changes the wording of
// the next report the backend writes; a floating-window shortcut chosen in settings is the global
// hot key after the program starts again on the same data; the QC reviewer's settings page brings
// up the floating panel by itself and saves the profile.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { signInNewQcReviewer } from '../support/accounts.ts';
import { DesktopApp } from '../support/desktop.ts';
import { desktopTest, useDevstack } from '../support/flow.ts';
import { at, clickButton, fill, literal, shown, signUpNewRadiologist, userMenuShows, writeReportInPanel } from '../support/page.ts';
import { waitFor } from '../support/wait.ts';
import { pressKeys, windowGeometry, windowsOf } from '../support/x11.ts';

const devstack = useDevstack();

// Names a gender and an age, so the report is written without asking for details.
const DICTATION = 'Male patient, 58 years. CT abdomen. The liver is normal in size. A 2 cm simple cyst in the left kidney. No free fluid.';

/** The drawn report's body lines in the panel. */
async function reportLines(app: DesktopApp): Promise<string[]> {
  return (await app.driver.executeScript(
    'return Array.from(document.querySelectorAll(".report-body-line"), (e) => e.textContent.trim()).filter(Boolean);',
  )) as string[];
}

async function openSettings(app: DesktopApp): Promise<void> {
  await app.driver.switchTo().window(app.mainHandle);
  await clickButton(app, 'Settings');
  await shown(app, "//h2[normalize-space(.)='Settings']", 'the settings heading');
  await shown(app, "//button[normalize-space(.)='Save Changes']", 'the loaded profile form', { timeoutMs: 20_000 });
}

/** Scrolls the main window's content to its end (the profile form, the logo and the badge). */
async function scrollToEnd(app: DesktopApp): Promise<void> {
  await app.driver.executeScript('const main = document.querySelector("main"); main.scrollTop = main.scrollHeight;');
}

const optionIn = (group: string, label: string) =>
  `//*[@role='radiogroup'][@aria-label=${literal(group)}]//button[@role='radio'][.//span[normalize-space(.)=${literal(label)}]]`;

desktopTest('a writing style chosen in settings changes the wording of the next report', async (app) => {
  await signUpNewRadiologist(app, 'Priya Natarajan');

  // With the standard style the negatives are summed up in one line.
  await writeReportInPanel(app, DICTATION);
  const before = await reportLines(app);
  assert.ok(before.includes('Rest of the visualised structures are unremarkable.'), `standard wording missing: ${before.join(' | ')}`);
  assert.ok(!before.includes('Spleen is normal.'), `exhaustive wording before the change: ${before.join(' | ')}`);
  await app.screenshot('report-standard');

  await openSettings(app);
  await app.screenshot('settings-page');
  const exhaustive = await shown(app, optionIn('Normal statements', 'Exhaustive'), 'the Exhaustive option');
  await exhaustive.click();
  await app.waitForText('Preferences saved');
  assert.equal(await exhaustive.getAttribute('aria-checked'), 'true');
  await app.screenshot('settings-exhaustive-saved');
  await scrollToEnd(app);
  await app.screenshot('settings-page-end');
  // The choice is the profile's, not the screen's: it is still chosen after loading again.
  await clickButton(app, 'Refresh');
  await shown(app, "//button[normalize-space(.)='Save Changes']", 'the reloaded profile form', { timeoutMs: 20_000 });
  assert.equal(await (await shown(app, optionIn('Normal statements', 'Exhaustive'), 'the Exhaustive option')).getAttribute('aria-checked'), 'true');

  // The next case in the panel: every organ of the region the dictation left out is spelled out.
  await app.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
  await clickButton(app, 'New case');
  await writeReportInPanel(app, DICTATION);
  const after = await reportLines(app);
  for (const line of ['Gallbladder is normal.', 'Spleen is normal.', 'Urinary bladder is normal.']) {
    assert.ok(after.includes(line), `"${line}" missing: ${after.join(' | ')}`);
  }
  assert.ok(!after.includes('Rest of the visualised structures are unremarkable.'), `standard wording after the change: ${after.join(' | ')}`);
  await app.screenshot('report-exhaustive');
});

async function panelMode(app: DesktopApp): Promise<string | null> {
  return (await app.driver.executeScript(
    'const e = document.querySelector("[data-mode]"); return e ? e.getAttribute("data-mode") : null;',
  )) as string | null;
}

test('a floating-window shortcut chosen in settings is the global hot key after a restart', { timeout: 240_000 }, async () => {
  const dataDir = mkdtempSync(join(tmpdir(), 'qf-e2e-settings-'));
  try {
    const first = await DesktopApp.launch({ name: 'settings-shortcut-chosen', devstack: devstack(), dataDir });
    try {
      await signUpNewRadiologist(first, 'Mateo Alvarez');
      await openSettings(first);
      const card = "//section[@aria-label='Floater Window Shortcut']";
      await (await shown(first, `${card}//button[normalize-space(.)='Customize']`, 'Customize on the floating-window card')).click();
      await shown(first, `${card}//*[@aria-label='Shortcut capture']`, 'the capture box');
      await first.driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('k').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
      await (await shown(first, `${card}//button[normalize-space(.)='Save Shortcut']`, 'Save Shortcut')).click();
      await shown(first, `${card}//*[normalize-space(.)='Shortcut saved successfully']`, 'the saved note');
      const caps = await first.driver.executeScript(
        'return Array.from(document.querySelectorAll(arguments[0]), (e) => e.textContent);',
        "section[aria-label='Floater Window Shortcut'] kbd",
      );
      assert.deepEqual(caps, ['Ctrl', 'Shift', 'K']);
      await first.screenshot('shortcut-saved');
    } catch (error) {
      await first.recordFailure(error);
      throw error;
    } finally {
      await first.close();
    }

    const again = await DesktopApp.launch({ name: 'settings-shortcut-after-restart', devstack: devstack(), dataDir });
    try {
      await userMenuShows(again, 'Mateo Alvarez');
      // The main page opens the panel by itself, collapsed.
      await again.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
      await waitFor('the collapsed panel', async () => (await panelMode(again)) === 'collapsed');
      await again.recordEvents();

      await pressKeys('ctrl+shift+k');
      await waitFor('the panel to expand', async () => (await panelMode(again)) === 'expanded');
      await again.screenshot('expanded-by-new-shortcut');

      // The old default no longer toggles: of Shift+X and then the new keys, only the new keys act.
      await pressKeys('shift+x');
      await pressKeys('ctrl+shift+k');
      const events = await waitFor('two panel events', async () => {
        const seen = (await again.recordedEvents()).filter((e) => e.event.startsWith('floater-set-'));
        return seen.length >= 2 ? seen : undefined;
      });
      await waitFor('the panel to collapse', async () => (await panelMode(again)) === 'collapsed');
      assert.deepEqual(
        (await again.recordedEvents()).filter((e) => e.event.startsWith('floater-set-')).map((e) => e.event),
        ['floater-set-expanded', 'floater-set-collapsed'],
        `events: ${JSON.stringify(events)}`,
      );
      await again.screenshot('collapsed-by-new-shortcut');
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

/** Waits until the floating panel's X window is shown or hidden. */
async function panelShown(app: DesktopApp, viewable: boolean): Promise<void> {
  await waitFor(`the panel ${viewable ? 'shown' : 'hidden'}`, async () => {
    const [window] = await windowsOf(app.pid, 'Floater');
    return window !== undefined && (await windowGeometry(window)).viewable === viewable;
  });
}

desktopTest("the QC reviewer's settings bring up the panel and save the profile", async (app) => {
  await signInNewQcReviewer(app, devstack(), 'Dana Whitfield');
  // The dashboard brought the panel up; put it away, so that the settings page has to ask again.
  await panelShown(app, true);
  assert.equal(await app.call('hide_floater'), null);
  await panelShown(app, false);

  await clickButton(app, 'Settings');
  await at(app, '/qc-settings');
  await shown(app, "//button[normalize-space(.)='Save Changes']", 'the loaded profile form', { timeoutMs: 20_000 });
  await panelShown(app, true);
  await app.screenshot('qc-settings-page');

  await fill(app, 'Dr. John Smith', 'Dana Whitfield-Okoro');
  await fill(app, 'QC Reviewer', 'Body imaging QA');
  await clickButton(app, 'Save Changes');
  await app.waitForText('Profile updated successfully');
  await userMenuShows(app, 'Dana Whitfield-Okoro');
  await app.screenshot('qc-profile-saved');
  await scrollToEnd(app);
  await app.screenshot('qc-settings-page-end');
});
