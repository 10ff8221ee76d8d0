// QC review in the real program. A QC reviewer's floating panel is the QC panel: the reviewer
// copies a radiologist's report in another application, pastes it with the panel's button,
// dictates a correction with the push-to-talk key, and generates the edits; only the touched
// section changes, its difference from the paste is drawn, and the run is saved by itself, so
// the main window's history and dashboard show it.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { signInNewQcReviewer } from '../support/accounts.ts';
import { DesktopApp } from '../support/desktop.ts';
import { desktopTest, useDevstack } from '../support/flow.ts';
import { at, byText, clickButton, fill, heading, shown } from '../support/page.ts';
import { startSpeechService } from '../support/speech.ts';
import { waitFor } from '../support/wait.ts';
import { offerClipboard, pressKeys } from '../support/x11.ts';

const devstack = useDevstack();

const REPORT = [
  'CLINICAL INDICATION:',
  'Chronic cough.',
  '',
  'FINDINGS:',
  'A 6 mm nodule in the right upper lobe. The heart is normal in size. No pleural effusion.',
  '',
  'IMPRESSION:',
  'Small right upper lobe pulmonary nodule.',
].join('\n');

// What the microphone "hears": the correction, then a stretch the recogniser spends on ignored
// voice commands, so that the stop lands after the correction.
const SCRIPT = 'change 6 mm to 8 mm in findings' + ' [hold]'.repeat(12);

const PANEL = /^qf:\/\/app\/floater$/;

async function panelMode(app: DesktopApp): Promise<string | null> {
  return (await app.driver.executeScript('const e = document.querySelector("[data-mode]"); return e ? e.getAttribute("data-mode") : null;')) as string | null;
}

async function waitForPanelMode(app: DesktopApp, wanted: string): Promise<void> {
  await waitFor(`the QC panel in ${wanted} mode`, async () => (await panelMode(app)) === wanted);
}

/** The text of a section of the edited report in the panel: its text field, or its drawn difference. */
async function sectionText(app: DesktopApp, name: string): Promise<string> {
  return (await app.driver.executeScript(
    `const s = document.querySelector('.qc-report-section[data-section="' + arguments[0] + '"]');
     if (!s) return '';
     const field = s.querySelector('textarea');
     return field ? field.value : (s.querySelector('[data-testid="word-diff"]')?.textContent ?? '');`,
    name,
  )) as string;
}

test('a QC review from the floating panel: paste, dictate, generate, autosave, history and dashboard', { timeout: 240_000 }, async () => {
  const stack = devstack();
  const speech = await startSpeechService({ script: SCRIPT, logPath: join(process.env.QF_RESULTS_DIR ?? '/tmp', 'e2e', 'qc-speech.log') });
  let launched: DesktopApp | undefined;
  let clipboard: Awaited<ReturnType<typeof offerClipboard>> | undefined;
  try {
    launched = await DesktopApp.launch({ name: 'qc-panel-review', devstack: { ...stack, speechUrl: speech.url } });
    const app = launched;
    await signInNewQcReviewer(app, stack, 'Rhea Kapoor');

    // The QC panel stands in for the radiologist's panel.
    assert.equal(await app.call('open_floater_window', { expand: false }), null);
    await app.switchToWindow({ url: PANEL });
    await shown(app, "//*[contains(@class, 'qc-floater')]//*[contains(@class, 'collapsed-pill')][contains(normalize-space(.), 'Ready')]", 'the QC pill');
    assert.equal((await app.driver.findElements(By.css('.qf-bubble'))).length, 0, 'the radiologist panel is shown');
    await app.screenshot('qc-pill');

    // The radiologist's report, copied in another application.
    clipboard = await offerClipboard(REPORT, join(app.resultsDir, 'xclip.log'));
    await (await shown(app, "//*[contains(@class, 'collapsed-pill')]", 'the pill')).click();
    await waitForPanelMode(app, 'expanded');
    await (await shown(app, "//button[@aria-label='Paste source report']", 'the paste button')).click();
    await shown(app, "//button[@aria-label='Source report pasted — click to replace']", 'the pasted source');
    await app.screenshot('source-pasted');

    // The push-to-talk key starts and stops dictation of the correction.
    await waitFor('dictation to be ready', async () => (await (await shown(app, "//button[@aria-label='Record corrections']", 'the record button')).isEnabled()));
    await pressKeys('shift+z');
    await shown(app, "//button[@aria-label='Stop recording']", 'recording under way', { timeoutMs: 20_000 });
    const correction = await shown(app, "//textarea[@aria-label='Correction']", 'the correction');
    await waitFor('the dictated correction', async () => /change 6 mm to 8 mm in findings/i.test((await correction.getAttribute('value')) ?? ''), { timeoutMs: 30_000 });
    await app.screenshot('correction-dictated');
    await pressKeys('shift+z');
    await shown(app, "//button[@aria-label='Record corrections']", 'recording stopped', { timeoutMs: 20_000 });

    // Generate: the report panel opens and only FINDINGS changes.
    await (await shown(app, "//button[@aria-label='Generate edits']", 'the generate button')).click();
    await waitForPanelMode(app, 'report');
    await waitFor('the edited report', async () => (await sectionText(app, 'FINDINGS')).includes('8 mm'), { timeoutMs: 60_000 });
    assert.match(await sectionText(app, 'FINDINGS'), /^A 8 mm nodule in the right upper lobe\. The heart is normal in size\. No pleural effusion\.$/);
    assert.equal(await sectionText(app, 'IMPRESSION'), 'Small right upper lobe pulmonary nodule.');
    assert.equal(await sectionText(app, 'CLINICAL INDICATION'), 'Chronic cough.');
    await shown(app, "//*[contains(@class, 'qc-history')]//li[contains(., 'Edit 1')][contains(., '6 mm to 8 mm in findings')]", 'the correction in the history');
    await app.screenshot('edited-report');

    // The difference from the paste: 6 struck out, 8 added, in FINDINGS only.
    await (await shown(app, "//button[@aria-label='Show cumulative diff vs original paste']", 'the Diff button')).click();
    const removed = (await app.driver.executeScript(
      'return Array.from(document.querySelectorAll("[data-diff=removed]"), (e) => e.textContent);',
    )) as string[];
    const added = (await app.driver.executeScript('return Array.from(document.querySelectorAll("[data-diff=added]"), (e) => e.textContent);')) as string[];
    assert.deepEqual([removed, added], [['6'], ['8']]);
    assert.equal((await app.driver.findElements(By.css('[data-testid="word-diff"]'))).length, 1, 'only the changed section is drawn as a difference');
    await app.screenshot('difference');

    // The run saved itself: back on the card, the panel says so.
    await (await shown(app, "//button[@aria-label='Minimize to corrections']", 'the minimise button')).click();
    await waitForPanelMode(app, 'expanded');
    await shown(app, "//*[contains(@class, 'qc-saved')][normalize-space(.)='· saved']", 'the saved mark', { timeoutMs: 20_000 });
    await app.screenshot('saved');

    // The main window lists the review and counts it.
    await app.driver.switchTo().window(app.mainHandle);
    await (await shown(app, byText('button', 'History'), 'the History entry')).click();
    await at(app, '/qc-history');
    await heading(app, 'QC History');
    await app.waitForText('1 review saved', { timeoutMs: 20_000 });
    await shown(app, '//table//tbody/tr[1]', 'the saved review in the table');
    await app.screenshot('history');
    await (await shown(app, byText('button', 'Dashboard'), 'the Dashboard entry')).click();
    await at(app, '/qc-dashboard');
    await heading(app, 'QC Overview');
    await shown(app, "//*[contains(normalize-space(.), 'Total Reviews')]", 'the total card');
    await app.waitForText('Showing 1 most recent', { timeoutMs: 20_000 });
    await app.screenshot('dashboard');

    assert.deepEqual(
      app.consoleMessages().filter((m) => m.level === 'ERROR'),
      [],
      'the pages logged errors',
    );
  } catch (error) {
    await launched?.recordFailure(error);
    throw error;
  } finally {
    // Every step of the teardown runs even when one fails: a speech service left running would
    // keep this file's test process alive.
    const failures: unknown[] = [];
    for (const step of [() => clipboard?.stop(), () => launched?.close(), () => speech.stop()]) {
      try {
        await step();
      } catch (error) {
        failures.push(error);
      }
    }
    if (failures.length > 0) throw failures[0];
  }
});

desktopTest('a QC review in the main window: paste, type a correction, generate, reject a section, save', async (app) => {
  await signInNewQcReviewer(app, devstack(), 'Omar Siddiqui');
  await (await shown(app, byText('button', 'QC Review'), 'the QC Review entry')).click();
  await at(app, '/qc-review');
  await fill(app, '58', '61');
  await fill(app, 'CT Chest Plain', 'CT Chest');
  const source = await shown(app, "//textarea[@aria-label='Source report']", 'the source report');
  // The driver types a line break as the Enter key.
  await source.sendKeys(REPORT.split('\n').join(Key.ENTER));
  await clickButton(app, 'Parse');
  await app.waitForText('Detected: CLINICAL INDICATION · FINDINGS · IMPRESSION', { timeoutMs: 20_000 });
  await (await shown(app, "//textarea[@aria-label='Correction']", 'the correction')).sendKeys('change 6 mm to 8 mm in findings');
  await clickButton(app, 'Generate edits');
  await app.waitForText('Edited report', { timeoutMs: 60_000 });
  await app.screenshot('edited');

  await (await shown(app, "//button[@aria-label='Reject this iteration’s edit']", 'the reject button')).click();
  await app.waitForText('1 rejected');
  await shown(app, "//section[@data-section='FINDINGS'][@data-rejected='true'][contains(., 'A 6 mm nodule')]", 'FINDINGS back to the paste');
  await app.screenshot('rejected');

  await (await shown(app, "//button[@aria-label='Save review and start a new one']", 'the save button')).click();
  await app.waitForText('The edited report will appear here', { timeoutMs: 20_000 });
  await (await shown(app, byText('button', 'History'), 'the History entry')).click();
  await app.waitForText('1 review saved', { timeoutMs: 20_000 });
  // The rejection is counted with the saved review.
  await shown(app, "//table//tbody/tr[1]/td[last()][normalize-space(.)='1']", 'one rejected section in the history');
  // The patient info went with the save.
  await shown(app, "//table//tbody/tr[1][contains(., '61y')][contains(., 'CT Chest')]", 'the patient in the history');
  await app.screenshot('history');
  // Sign-in, an edit run and a save take a while on a busy machine.
}, { timeoutMs: 180_000 });
