// The first-run journey in the real program: a new radiologist (fresh data, nobody signed in) goes
// from the first start through all seven screens to the main window. The program is closed and
// started again on the same data midway and comes back on the same screen. In the sandbox the
// radiologist taps Alt to dictate the sample case (the speech service replays it), Alt once to
// stop and Alt+C to generate, follows the walkthrough and picks a writing style; the account is
// created in the identity emulator and the answers reach the backend's profile.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { DesktopApp } from '../support/desktop.ts';
import { useDevstack } from '../support/flow.ts';
import { at, byText, clickButton, fill, heading, newEmail, noPageErrors, pageText, shown, testPassword, userMenuShows } from '../support/page.ts';
import { startSpeechService } from '../support/speech.ts';
import { waitFor } from '../support/wait.ts';
import { pressKeys, tapKeys } from '../support/x11.ts';

const devstack = useDevstack();

const CASE_DICTATION =
  '52-year-old male, CT chest. Small calcified granuloma in the right upper lobe. No mediastinal lymphadenopathy. No pleural effusion.';
const CASE_WORDS = CASE_DICTATION.split(/\s+/).length;

async function attribute(app: DesktopApp, css: string, name: string): Promise<string | null> {
  return (await app.driver.executeScript(
    'const e = document.querySelector(arguments[0]); return e ? e.getAttribute(arguments[1]) : null;',
    css,
    name,
  )) as string | null;
}

async function textOf(app: DesktopApp, css: string): Promise<string> {
  return (await app.driver.executeScript('const e = document.querySelector(arguments[0]); return e ? e.textContent.trim() : "";', css)) as string;
}

async function radio(app: DesktopApp, name: string): Promise<void> {
  await (await shown(app, `//*[@role='radio'][normalize-space(.)=${JSON.stringify(name)}]`, `the choice "${name}"`)).click();
}

async function radioStartingWith(app: DesktopApp, name: string): Promise<void> {
  await (await shown(app, `//*[@role='radio'][starts-with(normalize-space(.), ${JSON.stringify(name)})]`, `the choice "${name}"`)).click();
}

/** The bubble of the walkthrough at `step`. */
async function coachStep(app: DesktopApp, step: number): Promise<void> {
  await shown(app, `//*[@role='dialog'][@aria-label='Step ${step} of 6']`, `walkthrough step ${step}`, { timeoutMs: 20_000 });
}

async function coachButton(app: DesktopApp, name: string): Promise<void> {
  await (await shown(app, `//*[@role='dialog']//button[normalize-space(.)=${JSON.stringify(name)}]`, `the walkthrough's "${name}"`)).click();
}

test('a new radiologist goes through the journey to the main window, across a restart', { timeout: 360_000 }, async () => {
  const stack = devstack();
  const resultsDir = join(process.env.QF_RESULTS_DIR ?? '/tmp', 'e2e');
  const speech = await startSpeechService({ script: CASE_DICTATION, logPath: join(resultsDir, 'onboarding-speech.log') });
  const dataDir = mkdtempSync(join(tmpdir(), 'qf-e2e-journey-'));
  const launch = (name: string) => DesktopApp.launch({ name, devstack: { ...stack, speechUrl: speech.url }, dataDir });
  const email = newEmail();
  let app: DesktopApp | undefined;
  try {
    // First start: the program sends a new user to the journey.
    app = await launch('onboarding-before-restart');
    await at(app, '/onboarding');
    await shown(app, "//h1[@aria-label='Quorix Flow']", 'the title');
    await heading(app, 'Hello, Doctor.');
    await shown(app, byText('button', 'Log in'), 'the "Log in" button');
    // The screen shows "Dr." itself: a typed title is dropped.
    const nameField = await shown(app, "//input[@placeholder='your name']", 'the name field');
    await nameField.sendKeys('dr. Amara Osei');
    await waitFor('the title dropped from the name', async () => (await nameField.getAttribute('value')) === 'Amara Osei');
    await radio(app, 'Diagnostic radiology');
    await app.screenshot('identity');
    await clickButton(app, "Let's begin, Dr. Amara");

    await app.waitForText("Dr. Amara, what's your personal record for cases in a day?");
    await radio(app, '30–40');
    await app.waitForText("We're dealing with a heavy hitter.");
    const slider = await shown(app, "//input[@type='range']", 'the minutes slider', { timeoutMs: 10_000 });
    await app.waitForText('Drag to set your average');
    await slider.sendKeys(Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT, Key.ARROW_LEFT);
    await app.waitForText('And can I assume it takes you about 8 minutes per report on average?');
    await app.waitForText("Quick. That's a genuinely strong pace.");
    await app.screenshot('challenge');
    await clickButton(app, "Let's try Quorix Flow");
    await heading(app, 'Your voice, your shortcut');
    await app.screenshot('sandbox-gate-before-restart');
    await app.close();
    app = undefined;

    // Started again on the same data: the journey resumes where it was, with its answers.
    app = await launch('onboarding-after-restart');
    await at(app, '/onboarding');
    await waitFor('the sandbox again', async () => /Your voice, your shortcut|How you talk to Quorix/.test(await pageText(app!)));
    assert.match(await textOf(app, '[data-testid="journey-meta"]'), /Dr\. Amara Osei\s*·\s*Diagnostic radiology/);
    await app.screenshot('sandbox-gate-after-restart');
    if ((await pageText(app)).includes('Allow access')) {
      await clickButton(app, 'Allow access');
    }

    // The key demonstration: Alt twice shows the microphone working, once more stops.
    await heading(app, 'How you talk to Quorix');
    await app.waitForText('Your key is the Alt key — either side.');
    await tapKeys(['Alt_L', 'Alt_L'], 120);
    await app.waitForText('Mic working', { timeoutMs: 15_000 });
    await app.screenshot('key-demonstration');
    await tapKeys(['Alt_L'], 0);
    await app.waitForText('Stopped');
    await clickButton(app, 'Got it');

    // Dictation of the sample case, read from the teleprompter.
    await app.waitForText('Double-tap Alt or tap the pill, then read aloud.');
    await app.screenshot('dictation-ready');
    // The two taps well inside the 400 ms a double tap allows, also on a busy machine.
    await tapKeys(['Alt_L', 'Alt_L'], 120);
    await waitFor('the panel to listen', async () => (await textOf(app!, '[data-testid="dictation-state"]')) === 'Listening');
    await waitFor(
      'the whole case read',
      async () => Number(await attribute(app!, '[aria-label="Sample dictation"]', 'data-read')) === CASE_WORDS,
      { timeoutMs: 45_000 },
    );
    await app.screenshot('dictating');
    await tapKeys(['Alt_L'], 0);
    await waitFor('the dictation captured', async () => (await textOf(app!, '[data-testid="dictation-state"]')) === 'Captured');
    await app.waitForText('Captured. Press Alt+C or tap the pill to generate.');
    await app.screenshot('captured');
    await pressKeys('alt+c');

    // The demonstration report, then the walkthrough.
    await app.waitForText('Structuring report');
    await shown(app, "//*[@data-testid='demo-report']", 'the demonstration report');
    await app.waitForText('Obvious findings');
    assert.match(await pageText(app), /Small calcified granuloma in the right upper lobe, benign in appearance\./);
    await app.waitForText("You've created your first report. Here's a quick walkthrough.");
    await app.screenshot('report');
    await coachStep(app, 1);
    await app.screenshot('walkthrough-template-chip');
    for (const step of [2, 3, 4, 5, 6]) {
      await coachButton(app, 'Next');
      await coachStep(app, step);
      if (step === 3) await app.screenshot('walkthrough-flag');
      if (step === 4) {
        await app.waitForText('Edit freely — click anywhere and type.');
        await app.screenshot('walkthrough-dictation');
      }
      if (step === 6) await app.screenshot('walkthrough-copy');
    }
    await coachButton(app, 'Done');

    // The writing style: the report follows each choice.
    await heading(app, 'Make it mine');
    await radioStartingWith(app, 'Concise');
    await app.waitForText('Benign calcified granuloma, RUL. No active disease.');
    await app.screenshot('style-impression');
    await clickButton(app, 'Next');
    await radioStartingWith(app, 'Brief');
    await app.waitForText('Otherwise unremarkable.');
    await clickButton(app, 'Next');
    await radioStartingWith(app, 'Omit');
    await waitFor('the Advice section gone', async () => !(await pageText(app!)).includes('No follow-up imaging required'));
    await app.screenshot('style-advice');
    await clickButton(app, 'Save');

    // The payoff and the claim.
    await shown(app, "//*[@data-testid='personal-best']", 'the personal best');
    await app.waitForText('Same expertise. Less friction.');
    const best = await textOf(app, '[data-testid="personal-best"]');
    assert.match(best, /^\d+m \d{2}s$/);
    assert.match(await textOf(app, '[data-testid="speed-factor"]'), /^\d+(\.\d)?× faster$/);
    await app.screenshot('payoff');
    await clickButton(app, 'Claim your spot');
    await app.waitForText('Claim your spot, Dr. Amara.');
    await fill(app, 'you@hospital.org', email);
    await fill(app, 'At least 6 characters', testPassword);
    await radio(app, 'IN');
    await app.screenshot('claim');
    await clickButton(app, 'Create account');

    // The templates, with the user's own templates one dialog away.
    await app.waitForText('Your templates, your way.', { timeoutMs: 45_000 });
    await clickButton(app, 'CT Head');
    await app.waitForText('Trauma; rule out intracranial hemorrhage.');
    await app.screenshot('templates');
    await clickButton(app, 'Add your templates');
    await app.waitForText("Bring your own report formats — we'll learn the structure automatically and match your style.");
    await app.screenshot('add-templates');
    await clickButton(app, 'Cancel');
    await waitFor('the dialog closed', async () => !(await pageText(app!)).includes('Bring your own report formats'));
    await clickButton(app, 'Use these for now');

    // The launch: the key cheat sheet, then the main window.
    await app.waitForText("Everything's set. The next report is a real one.");
    await app.screenshot('launch');
    await clickButton(app, 'Start my day');
    await at(app, '/');
    await userMenuShows(app, 'Amara Osei');
    await app.screenshot('main-window');
    assert.equal(await app.driver.executeScript("return localStorage.getItem('qf_journey_v1');"), null);

    // The answers reached the profile.
    const token = (await app.driver.executeScript("return localStorage.getItem('firebase_id_token');")) as string;
    const answer = await fetch(`${stack.backendUrl}/api/v2/auth/me`, { headers: { Authorization: `Bearer ${token}` } });
    assert.equal(answer.status, 200);
    const profile = (await answer.json()) as { name?: string; region?: string; specialization?: string; preferences?: { onboarding?: unknown } };
    assert.equal(profile.name, 'Amara Osei');
    assert.equal(profile.region, 'IN');
    assert.equal(profile.specialization, 'Diagnostic radiology');
    assert.deepEqual(profile.preferences?.onboarding, {
      max_cases_per_day: '30-40',
      avg_minutes_per_report: 8,
      report_prefs: { impression: 'concise', normals: 'brief', advice: 'omit' },
    });

    noPageErrors(app);
  } catch (error) {
    await app?.recordFailure(error);
    throw error;
  } finally {
    await app?.close();
    await speech.stop();
    rmSync(dataDir, { recursive: true, force: true });
  }
});
