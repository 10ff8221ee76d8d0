// The main workflow in the real program, over another application: the radiologist works in a
// reporting system (here an xmessage window that keeps the keyboard focus), taps Alt twice to
// dictate, once to stop, Alt+C to generate, answers the missing-details question, dictates an
// addition to the impression, updates the report and copies it into the X clipboard.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { By } from 'selenium-webdriver';
import { DesktopApp } from '../support/desktop.ts';
import { useDevstack } from '../support/flow.ts';
import { clickButton, noPageErrors, shown, signUpNewRadiologist } from '../support/page.ts';
import { endProcess, startProcess } from '../support/processes.ts';
import { startSpeechService } from '../support/speech.ts';
import { waitFor } from '../support/wait.ts';
import { clipboardAs, focusWindow, focusedWindow, pressKeys, tapKeys, windowsNamed } from '../support/x11.ts';

const devstack = useDevstack();

// What the microphone "hears": the case, a stretch the recogniser spends on ignored voice commands
// (so a stop that takes effect a moment later cuts between the two dictations), then the update.
// Each hold is 300 ms of audio: the gaps cover a stop tap that a busy machine delivers seconds
// late (after the update, the script would otherwise start again and add its first words).
const SCRIPT =
  'CT abdomen. The liver is normal in size. A 2 cm simple cyst in the left kidney. No free fluid.' +
  ' [hold]'.repeat(20) +
  ' add mild small vessel change to impression.' +
  ' [hold]'.repeat(60);

/** The text of the panel's elements matching `css`, one entry per element. */
async function texts(app: DesktopApp, css: string): Promise<string[]> {
  return (await app.driver.executeScript(
    'return Array.from(document.querySelectorAll(arguments[0]), (e) => e.textContent.trim());',
    css,
  )) as string[];
}

async function mode(app: DesktopApp): Promise<string | null> {
  return (await app.driver.executeScript(
    'const e = document.querySelector("[data-mode]"); return e ? e.getAttribute("data-mode") : null;',
  )) as string | null;
}

async function waitForMode(app: DesktopApp, wanted: string): Promise<void> {
  await waitFor(`the panel in ${wanted} mode`, async () => (await mode(app)) === wanted);
}

/** The section of the drawn report that starts at `header` (its lines, header included). */
async function sectionLines(app: DesktopApp, header: string): Promise<string[]> {
  return (await app.driver.executeScript(
    `const lines = Array.from(document.querySelectorAll('.report-section-header, .report-body-line'));
     const out = []; let inside = false;
     for (const line of lines) {
       const text = line.textContent.trim();
       if (line.classList.contains('report-section-header')) inside = text.replace(/:$/, '').toUpperCase() === arguments[0];
       if (inside) out.push(text);
     }
     return out;`,
    header,
  )) as string[];
}

/** Starts counting the drawn report lines after every change of the panel's page. */
async function watchReveal(app: DesktopApp): Promise<void> {
  await app.driver.executeScript(
    `window.__qfLineCounts = [];
     const count = () => document.querySelectorAll('.report-body-line, .report-section-header').length;
     new MutationObserver(() => {
       const n = count(); const seen = window.__qfLineCounts;
       if (seen[seen.length - 1] !== n) seen.push(n);
     }).observe(document.body, { childList: true, subtree: true, characterData: true });`,
  );
}

/** Waits until the report is written and every line of it revealed. */
async function generationDone(app: DesktopApp): Promise<void> {
  await waitFor(
    'the report to be written',
    async () => (await app.driver.findElements(By.css('.qf-dock[data-settled="true"]'))).length === 1 && (await texts(app, '.report-section-header')).length > 0,
    { timeoutMs: 60_000 },
  );
}

test('dictate over another application, generate, answer, update and copy', { timeout: 240_000 }, async () => {
  const stack = devstack();
  const speech = await startSpeechService({ script: SCRIPT, logPath: join(process.env.QF_RESULTS_DIR ?? '/tmp', 'e2e', 'floater-speech.log') });
  let launched: DesktopApp | undefined;
  let other: Awaited<ReturnType<typeof startProcess>> | undefined;
  try {
    launched = await DesktopApp.launch({ name: 'floater-workflow', devstack: { ...stack, speechUrl: speech.url } });
    const app = launched;
    await signUpNewRadiologist(app, 'Amara Chen');

    // The panel, collapsed, ready to dictate.
    assert.equal(await app.call('open_floater_window', { expand: false }), null);
    await app.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
    await shown(app, "//*[contains(@class, 'collapsed-pill')][contains(normalize-space(.), 'Ready')]", 'the ready pill');
    await app.screenshot('collapsed-ready');

    // The reporting system the radiologist works in has the keyboard.
    other = startProcess('xmessage', ['-title', 'Reporting system', '-geometry', '+30+30', 'PACS worklist - CT abdomen, bed 4'], {
      logPath: join(app.resultsDir, 'xmessage.log'),
    });
    const [otherWindow] = await waitFor('the reporting system window', async () => {
      const ids = await windowsNamed('Reporting system');
      return ids.length > 0 ? ids : undefined;
    });
    await focusWindow(otherWindow);
    const focusStays = async (step: string) => assert.equal(await focusedWindow(), otherWindow, `the focus left the reporting system (${step})`);

    // Two Alt taps: dictation starts and the panel expands. The taps are far enough apart that a
    // delivery delayed on a busy machine does not make the second look like a repeat of the first.
    await tapKeys(['Alt_L', 'Alt_L'], 240);
    await waitForMode(app, 'expanded');
    await waitFor('the bubble to say Listening', async () => (await texts(app, '[data-testid="bubble-state"]'))[0] === 'Listening');
    await app.waitForText('No free fluid.', { timeoutMs: 30_000 });
    await app.screenshot('expanded-listening');
    await focusStays('dictating');

    // One tap: dictation stops (a warm pause), with every word kept.
    await tapKeys(['Alt_L'], 0);
    await waitFor('the bubble to say Paused', async () => (await texts(app, '[data-testid="bubble-state"]'))[0] === 'Paused');
    const dictated = (await app.driver.executeScript('return document.querySelector(".qf-bubble [contenteditable], .qf-bubble [data-testid=\\"dictation-text\\"]")?.textContent ?? document.querySelector(".qf-bubble").textContent;')) as string;
    assert.match(dictated, /CT abdomen\. The liver is normal in size\. A 2 cm simple cyst in the left kidney\. No free fluid\./);
    assert.doesNotMatch(dictated, /small vessel/);
    await app.screenshot('expanded-paused');

    // Alt+C generates; the dictation named no gender, so the pipeline asks.
    await pressKeys('alt+c');
    await app.waitForText('Missing Patient Details', { timeoutMs: 30_000 });
    await app.screenshot('missing-details');
    await focusWindow(otherWindow);
    await watchReveal(app);
    await clickButton(app, 'Female');
    await clickButton(app, 'Proceed to Report');

    // The report streams in line by line.
    await waitForMode(app, 'report');
    await generationDone(app);
    const counts = (await app.driver.executeScript('return window.__qfLineCounts;')) as number[];
    // In one piece the page would go from its first count straight to the whole report; a busy
    // machine may apply several sections in one frame, so one step between them is the proof.
    assert.ok(new Set(counts).size >= 3, `the report appeared in one piece, not line by line: ${counts.join(',')}`);
    const findingsBefore = await sectionLines(app, 'FINDINGS');
    assert.ok(findingsBefore.some((line) => /cyst/i.test(line)), `FINDINGS holds the cyst: ${findingsBefore.join(' | ')}`);
    await app.screenshot('report');

    // Dictate an addition to the impression and update the report.
    await focusWindow(otherWindow);
    await tapKeys(['Alt_L', 'Alt_L'], 240);
    await waitFor(
      'the addition in the dictation',
      async () => /add mild small vessel change to impression\./i.test((await app.driver.executeScript('return document.body.innerText;')) as string),
      { timeoutMs: 30_000 },
    );
    await tapKeys(['Alt_L'], 0);
    await waitFor('the dictation to stop', async () => !((await app.driver.executeScript('return document.body.innerText;')) as string).includes('Recording…'));
    await app.screenshot('dictated-update');
    await clickButton(app, 'Update report');
    await waitFor(
      'the impression to hold the addition',
      async () => (await sectionLines(app, 'IMPRESSION')).some((line) => /small vessel change/i.test(line)),
      { timeoutMs: 60_000 },
    );
    await generationDone(app);
    await app.screenshot('updated');
    assert.deepEqual(await sectionLines(app, 'FINDINGS'), findingsBefore, 'the update changed FINDINGS');

    // Copy: HTML and plain text on the X clipboard.
    // The advice's follow-up interval was never dictated: the copy asks once before it goes.
    await clickButton(app, 'Copy');
    await app.waitForText('This report may differ from your dictation in');
    await app.screenshot('copy-question');
    await clickButton(app, 'Copy anyway');
    await app.waitForText('Copied');
    const html = await waitFor('HTML on the clipboard', async () => {
      const value = await clipboardAs('text/html').catch(() => '');
      return value.includes('IMPRESSION') ? value : undefined;
    });
    assert.match(html, /<b>IMPRESSION:<\/b>/);
    assert.match(html, /small vessel change/);
    const plain = await clipboardAs('UTF8_STRING');
    assert.match(plain, /^IMPRESSION:$/m);
    assert.doesNotMatch(plain, /<b>|\*\*/);
    await app.screenshot('copied');
    await focusStays('after copy');

    noPageErrors(app);
  } catch (error) {
    await launched?.recordFailure(error);
    throw error;
  } finally {
    if (other) await endProcess(other.pid);
    await launched?.close();
    await speech.stop();
  }
});
