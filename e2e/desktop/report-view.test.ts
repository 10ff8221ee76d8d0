// The report view in the real program, on a stored report with known sections: choosing another
// template rewrites the whole report from a token stream whose diagnostic-tags tail never shows;
// an instruction dictated into the Regenerate panel (never into the report) changes only the
// section it names, and the changed lines stay marked for ten seconds before the plain text returns.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { DesktopApp } from '../support/desktop.ts';
import type { Devstack } from '../support/devstack.ts';
import { desktopTest, useDevstack } from '../support/flow.ts';
import { shown, signUpNewRadiologist } from '../support/page.ts';
import { startSpeechService } from '../support/speech.ts';
import { waitFor } from '../support/wait.ts';

const devstack = useDevstack();

const TRANSCRIPT =
  'Male patient, 58 years. CT abdomen. The liver is normal in size. A hypodense lesion in the spleen. A 9 mm calculus in the gallbladder. No free fluid.';

const REPORT = [
  'CLINICAL INDICATION:',
  'Abdominal pain.',
  '',
  'TECHNIQUE:',
  'Contrast-enhanced CT of the abdomen and pelvis, portal venous phase.',
  '',
  'FINDINGS:',
  'The liver is normal in size.',
  'A hypodense lesion is seen in the spleen.',
  'A 9 mm calculus is seen in the gallbladder.',
  'No free fluid.',
  '',
  'IMPRESSION:',
  '1. Splenic lesion, indeterminate.',
  '2. Cholelithiasis.',
].join('\n');

const editorText = async (app: DesktopApp) =>
  (await app.driver.executeScript(
    'const e = document.querySelector(\'[data-slate-editor="true"]\'); return e ? e.textContent.replace(/\\uFEFF/g, "") : "";',
  )) as string;

/** The lines of the editor's section under `header`, header excluded. */
async function editorSection(app: DesktopApp, header: string): Promise<string[]> {
  return (await app.driver.executeScript(
    `const editor = document.querySelector('[data-slate-editor="true"]');
     const out = []; let inside = false;
     for (const block of editor ? editor.children : []) {
       const text = block.textContent.replace(/\\uFEFF/g, '').trim();
       if (block.classList.contains('report-section-header')) { inside = text.replace(/:$/, '').toUpperCase() === arguments[0]; continue; }
       if (inside) for (const line of text.split('\\n')) if (line.trim() !== '') out.push(line.trim());
     }
     return out;`,
    header,
  )) as string[];
}

/** Stores the report for the signed-in radiologist through the backend, as a stored report with one version. */
async function storeReport(app: DesktopApp, stack: Devstack): Promise<void> {
  const token = (await app.driver.executeScript('return localStorage.getItem("firebase_id_token");')) as string | null;
  assert.ok(token, 'the page holds an ID token after signing up');
  const call = async (path: string, init: RequestInit = {}) => {
    const answer = await fetch(`${stack.backendUrl}${path}`, {
      ...init,
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    });
    if (!answer.ok) throw new Error(`${init.method ?? 'GET'} ${path}: ${answer.status} ${await answer.text()}`);
    return answer.json() as Promise<Record<string, unknown>>;
  };
  const page = (await call('/api/v2/templates/system?search=Abdomen%20and%20Pelvis&page=1&page_size=100')) as { templates?: { id: number; name: string }[] };
  const template = page.templates?.find((item) => item.name === 'CT Abdomen and Pelvis Contrast');
  assert.ok(template, 'the system templates hold the CT abdomen template');
  await call('/api/v2/reports', {
    method: 'POST',
    body: JSON.stringify({ title: 'CT Abdomen and Pelvis', transcript: TRANSCRIPT, age: 58, gender: 'male', restructure_report: REPORT, template_id: template.id }),
  });
}

/** Opens the newest report from the archive and waits for its text in the editor. */
async function openNewestReport(app: DesktopApp): Promise<void> {
  await app.driver.switchTo().window(app.mainHandle);
  await (await shown(app, "//*[self::button or self::a][normalize-space(.)='Reports']", 'the Reports entry')).click();
  await app.waitForText('Reports Archive');
  await waitFor(
    'the stored report at the top of the archive',
    async () => /CT Abdomen/i.test(await (await shown(app, '(//table//tbody/tr)[1]', 'the first archive row', { timeoutMs: 1_000 })).getText()),
    { timeoutMs: 20_000 },
  );
  await (await shown(app, '(//table//tbody/tr)[1]/td[2]', 'the first row')).click();
  await app.waitForText('Versions (1)', { timeoutMs: 20_000 });
  await waitFor('the report in the editor', async () => (await editorText(app)).includes('No free fluid.'));
}

// Records in the page what the view body showed while the new template's text streamed in.
const WATCH_PREVIEW = `
  const seen = (window.__qfPreview = { texts: [], tags: false });
  const look = () => {
    const main = document.querySelector('main');
    if (main && /DIAGNOSTIC[\\s_]*TAGS/i.test(main.innerText)) seen.tags = true;
    const preview = document.querySelector('[data-testid="stream-preview"]');
    if (!preview) return;
    const text = preview.innerText;
    if (seen.texts[seen.texts.length - 1] !== text) seen.texts.push(text);
  };
  new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true });`;

desktopTest(
  'the report view: another template rewrites the report from its stream, without the tags block',
  async (app) => {
    await signUpNewRadiologist(app, 'Iris Okafor');
    await storeReport(app, devstack());
    await openNewestReport(app);
    await shown(app, "//button[@aria-label='Template'][contains(normalize-space(.), 'CT Abdomen and Pelvis Contrast')]", 'the current template');
    await app.screenshot('opened');

    await (await shown(app, "//button[@aria-label='Template']", 'the template picker')).click();
    const search = await shown(app, "//input[@placeholder='Search templates...']", 'the template search');
    await search.sendKeys('KUB');
    await app.driver.executeScript(WATCH_PREVIEW);
    await app.screenshot('picker');
    await (await shown(app, "//*[@role='option'][starts-with(normalize-space(.), 'CT KUB')]", 'the CT KUB template')).click();

    // The stream preview grows token by token, then the editor holds the new report.
    await waitFor(
      'the rewritten report in the editor',
      async () =>
        (await app.driver.findElements({ css: '[data-testid="stream-preview"]' })).length === 0 &&
        (await app.driver.findElements({ css: '.report-skeleton-section-header' })).length === 0 &&
        (await app.driver.findElements({ xpath: "//button[@aria-label='Template'][contains(normalize-space(.), 'CT KUB')]" })).length === 1,
      { timeoutMs: 60_000 },
    );
    await app.waitForText('Versions (2)', { timeoutMs: 20_000 });
    await app.screenshot('rewritten');

    const seen = (await app.driver.executeScript('return window.__qfPreview;')) as { texts: string[]; tags: boolean };
    const growing = seen.texts.filter((text, i) => i === 0 || text.length > seen.texts[i - 1].length);
    assert.ok(growing.length >= 3, `the preview did not grow as the tokens came: ${seen.texts.length} texts`);
    assert.ok(seen.texts.some((text) => /FINDINGS/.test(text)), 'the preview showed the report being written');
    assert.equal(seen.tags, false, 'the diagnostic tags were shown');
    const text = await editorText(app);
    assert.doesNotMatch(text, /DIAGNOSTIC/i);
    // Rewritten in the chosen template: its technique, the same findings.
    assert.match(text, /Low-dose non-contrast/);
    assert.match(text, /spleen/i);
    assert.match(text, /gallbladder/i);
    assert.notEqual(text, REPORT.replace(/\n/g, ''), 'the report was not rewritten');
  },
  { timeoutMs: 180_000 },
);

// Watches the difference display: when marked lines first showed, what they were, and when the
// display gave way to the editor again.
const WATCH_DIFFERENCE = `
  const seen = (window.__qfDifference = { markedAt: null, goneAt: null, removed: [], changed: [], plain: [] });
  const look = () => {
    const display = document.querySelector('[data-testid="difference-display"]');
    if (display && seen.markedAt === null && display.querySelector('.removed-line, .changed-line')) {
      seen.markedAt = performance.now();
      const lines = (css) => Array.from(display.querySelectorAll(css), (e) => e.textContent.trim());
      seen.removed = lines('.removed-line');
      seen.changed = lines('.changed-line');
      seen.plain = Array.from(display.children).filter((e) => !e.className && e.textContent.trim() !== '').map((e) => e.textContent.trim());
    }
    if (!display && seen.markedAt !== null && seen.goneAt === null) seen.goneAt = performance.now();
  };
  new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true });`;

const hold = ' [hold]'.repeat(12);

test('the report view: a dictated instruction regenerates only the section it names', { timeout: 240_000 }, async () => {
  const stack = devstack();
  const speech = await startSpeechService({
    script: 'Change hypodense to hyperdense in the findings.' + hold,
    logPath: join(process.env.QF_RESULTS_DIR ?? '/tmp', 'e2e', 'report-view-speech.log'),
  });
  let launched: DesktopApp | undefined;
  try {
    launched = await DesktopApp.launch({ name: 'report-view-dictated-regeneration', devstack: { ...stack, speechUrl: speech.url } });
    const app = launched;
    await signUpNewRadiologist(app, 'Tomas Lindqvist');
    await storeReport(app, stack);
    await openNewestReport(app);
    const impression = await editorSection(app, 'IMPRESSION');
    const technique = await editorSection(app, 'TECHNIQUE');
    const before = await editorText(app);

    await (await shown(app, "//button[@aria-label='Regenerate Report']", 'the Regenerate button')).click();
    const panel = "//*[@role='dialog'][@aria-label='Regenerate']";
    await shown(app, panel, 'the Regenerate panel');
    await (await shown(app, `${panel}//button[@aria-label='Start recording']`, 'the record button', { timeoutMs: 20_000 })).click();
    const instruction = await shown(app, `${panel}//textarea`, 'the instruction field');
    await waitFor(
      'the dictated instruction in the panel',
      async () => /hyperdense in the findings/i.test(String(await instruction.getProperty('value'))),
      { timeoutMs: 30_000 },
    );
    await app.screenshot('dictating');
    await (await shown(app, `${panel}//button[@aria-label='Stop recording']`, 'the stop button')).click();
    const submit = await shown(app, `${panel}//button[@aria-label='Submit']`, 'the submit button');
    // The finished dictation is the instruction, ready to send.
    await waitFor(
      'the dictation as the instruction',
      async () => (await submit.isEnabled()) && /^change hypodense to hyperdense in the findings\.?$/i.test(String(await instruction.getProperty('value')).trim()),
      { timeoutMs: 20_000 },
    );
    assert.equal(await editorText(app), before, 'the dictation went into the report');
    await app.screenshot('dictated');

    await app.driver.executeScript(WATCH_DIFFERENCE);
    await submit.click();
    const marked = await waitFor(
      'the changed lines marked',
      async () => {
        const seen = (await app.driver.executeScript('return window.__qfDifference;')) as { markedAt: number | null; removed: string[]; changed: string[]; plain: string[] };
        return seen.markedAt !== null ? seen : undefined;
      },
      { timeoutMs: 60_000, intervalMs: 100 },
    );
    await app.screenshot('difference');
    assert.deepEqual(marked.removed, ['A hypodense lesion is seen in the spleen.']);
    assert.deepEqual(marked.changed, ['A hyperdense lesion is seen in the spleen.']);
    assert.ok(marked.plain.includes('Splenic lesion, indeterminate.'), `the impression is drawn unmarked: ${marked.plain.join(' | ')}`);

    // After ten seconds the marks go and the editor holds the regenerated text.
    const seen = await waitFor(
      'the difference display to end',
      async () => {
        const value = (await app.driver.executeScript('return window.__qfDifference;')) as { markedAt: number; goneAt: number | null };
        return value.goneAt !== null ? value : undefined;
      },
      { timeoutMs: 30_000, intervalMs: 200 },
    );
    const shownFor = seen.goneAt! - seen.markedAt;
    assert.ok(shownFor >= 9_500 && shownFor <= 12_000, `the marks were shown for ${Math.round(shownFor)} ms`);
    await waitFor('the regenerated text in the editor', async () => (await editorText(app)).includes('A hyperdense lesion is seen in the spleen.'));
    assert.deepEqual(await editorSection(app, 'FINDINGS'), [
      'The liver is normal in size.',
      'A hyperdense lesion is seen in the spleen.',
      'A 9 mm calculus is seen in the gallbladder.',
      'No free fluid.',
    ]);
    assert.deepEqual(await editorSection(app, 'IMPRESSION'), impression);
    assert.deepEqual(await editorSection(app, 'TECHNIQUE'), technique);
    assert.equal((await app.driver.findElements({ css: '.removed-line, .changed-line' })).length, 0);
    await app.screenshot('regenerated');
  } catch (error) {
    await launched?.recordFailure(error);
    throw error;
  } finally {
    await launched?.close();
    await speech.stop();
  }
});
