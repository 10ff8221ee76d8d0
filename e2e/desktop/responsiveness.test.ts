// Dictation responsiveness in the real program: the radiologist dictates once in the floating panel
// with the Option keys, then finds in settings how long each step took, measured on this machine.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { DesktopApp } from '../support/desktop.ts';
import { useDevstack } from '../support/flow.ts';
import { clickButton, noPageErrors, shown, signUpNewRadiologist } from '../support/page.ts';
import { startSpeechService } from '../support/speech.ts';
import { waitFor } from '../support/wait.ts';
import { tapKeys } from '../support/x11.ts';

const devstack = useDevstack();

// One short dictation, then silence, so a stop that lands late adds no words.
const SCRIPT = 'CT head. No acute intracranial abnormality.' + ' [hold]'.repeat(60);

/** A figure as the card writes it: "640 ms" or "1.4 s". */
const FIGURE = /^\d+ ms$|^\d+\.\d s$/;

async function bubbleState(app: DesktopApp): Promise<string | null> {
  return (await app.driver.executeScript('return document.querySelector("[data-testid=\\"bubble-state\\"]")?.textContent.trim() ?? null;')) as string | null;
}

async function mode(app: DesktopApp): Promise<string | null> {
  return (await app.driver.executeScript('return document.querySelector("[data-mode]")?.getAttribute("data-mode") ?? null;')) as string | null;
}

/**
 * Two Alt taps start dictation, and the panel expands at once. The taps are far enough apart that
 * a delivery delayed on a busy machine is not taken for a repeat; when a delay stretches them past
 * a double tap, each reads as a stop of nothing, and the radiologist taps twice again.
 */
async function startWithOptionKeys(app: DesktopApp): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    await tapKeys(['Alt_L', 'Alt_L'], 240);
    try {
      await waitFor('the panel to expand for dictation', async () => (await mode(app)) === 'expanded', { timeoutMs: 5_000 });
      return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

/** The cells after the step's name in the Responsiveness table: median, 95th percentile, count. */
async function stepRow(app: DesktopApp, step: string): Promise<string[]> {
  return (await app.driver.executeScript(
    `const card = document.querySelector('section[aria-label="Responsiveness"]');
     const row = Array.from(card?.querySelectorAll('tbody tr') ?? []).find((r) => r.querySelector('th')?.textContent.includes(arguments[0]));
     return row ? Array.from(row.querySelectorAll('td'), (td) => td.textContent.trim()) : [];`,
    step,
  )) as string[];
}

async function showCard(app: DesktopApp): Promise<void> {
  await app.driver.executeScript('document.querySelector(\'section[aria-label="Responsiveness"]\').scrollIntoView({ block: "center" });');
}

async function cardText(app: DesktopApp, label: string): Promise<string> {
  return (await app.driver.executeScript(
    'return document.querySelector(`section[aria-label="${arguments[0]}"]`)?.textContent ?? "";',
    label,
  )) as string;
}

test('settings show how quickly the last dictation responded', { timeout: 240_000 }, async () => {
  const stack = devstack();
  const speech = await startSpeechService({ script: SCRIPT, logPath: join(process.env.QF_RESULTS_DIR ?? '/tmp', 'e2e', 'responsiveness-speech.log') });
  let launched: DesktopApp | undefined;
  try {
    launched = await DesktopApp.launch({ name: 'responsiveness', devstack: { ...stack, speechUrl: speech.url } });
    const app = launched;
    await signUpNewRadiologist(app, 'Noor Haddad');

    // Before any dictation the card says so.
    await clickButton(app, 'Settings');
    await shown(app, "//section[@aria-label='Responsiveness']//*[normalize-space(.)='No dictations measured yet']", 'the empty Responsiveness card');
    await showCard(app);
    await app.screenshot('no-dictations');

    // Dictate once: two Alt taps start, the words arrive, one tap stops.
    assert.equal(await app.call('open_floater_window', { expand: false }), null);
    await app.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
    await shown(app, "//*[contains(@class, 'collapsed-pill')][contains(normalize-space(.), 'Ready')]", 'the ready pill');
    await startWithOptionKeys(app);
    await waitFor('the bubble to say Listening', async () => (await bubbleState(app)) === 'Listening', { timeoutMs: 30_000 });
    await app.waitForText('No acute intracranial abnormality.', { timeoutMs: 30_000 });
    await tapKeys(['Alt_L'], 0);
    await waitFor('the bubble to say Paused', async () => (await bubbleState(app)) === 'Paused', { timeoutMs: 30_000 });
    await app.screenshot('dictated');

    // The settings page, still open in the main window, has the figures of that dictation.
    await app.driver.switchTo().window(app.mainHandle);
    await waitFor('the connection figure', async () => (await stepRow(app, 'Connecting to the speech service')).length === 3, { timeoutMs: 20_000 });
    const connect = await stepRow(app, 'Connecting to the speech service');
    const words = await stepRow(app, 'First words on screen');
    const optionKeys = await stepRow(app, 'Option keys to recording');
    for (const [name, row] of [['connecting', connect], ['first words', words], ['Option keys', optionKeys]] as const) {
      assert.match(row[0], FIGURE, `${name} median: ${row.join(' | ')}`);
      assert.match(row[1], FIGURE, `${name} 95th percentile: ${row.join(' | ')}`);
      assert.equal(row[2], '1', `${name} count: ${row.join(' | ')}`);
    }
    assert.match(await cardText(app, 'Last cold start'), /Connected in (\d+ ms|\d+\.\d s)/);
    assert.match(await cardText(app, 'Last warm start'), /None yet/);
    assert.match(await cardText(app, 'Responsiveness'), /Based on 1 dictation\./);
    await showCard(app);
    await app.screenshot('responsiveness');

    // Clear forgets them.
    await clickButton(app, 'Clear');
    await shown(app, "//section[@aria-label='Responsiveness']//*[normalize-space(.)='No dictations measured yet']", 'the cleared card');

    noPageErrors(app);
  } catch (error) {
    await launched?.recordFailure(error);
    throw error;
  } finally {
    await launched?.close();
    await speech.stop();
  }
});
