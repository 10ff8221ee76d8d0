// Safe copy in the real program: the meaning-change guard marks the report line that says
// something the radiologist did not dictate and asks before the first copy; then each paste
// profile, made active through the user's profile preferences (the settings page places the
// cards later), puts its own form on the X clipboard.
import assert from 'node:assert/strict';
import { desktopTest, useDevstack } from '../support/flow.ts';
import type { DesktopApp } from '../support/desktop.ts';
import { clickButton, shown, signUpNewRadiologist, writeReportInPanel } from '../support/page.ts';
import { waitFor } from '../support/wait.ts';
import { clipboardAs } from '../support/x11.ts';

const devstack = useDevstack();

// The report advises a follow-up "in 3 to 6 months" for the cyst: numbers nobody dictated.
const DICTATION = 'Female patient, 52 years. CT abdomen. A 12 mm cyst in the left kidney. The liver is normal in size. No free fluid.';

/** Makes `active` the paste profile copies use, as the settings card does, through the backend. */
async function usePasteProfile(app: DesktopApp, active: string, profiles: Record<string, unknown>[]): Promise<void> {
  const token = (await app.driver.executeScript('return localStorage.getItem("firebase_id_token");')) as string | null;
  assert.ok(token, 'the page holds a token');
  const answer = await fetch(`${devstack().backendUrl}/api/v2/auth/profile`, {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ safe_copy: { paste_profiles: profiles, active_paste_profile: active } }),
  });
  assert.equal(answer.status, 200, await answer.text());
}

const htmlOnClipboard = () => clipboardAs('text/html').catch(() => null);

desktopTest('safe copy: a line that differs from the dictation is marked and asked about; each paste profile on the clipboard', async (app) => {
  await signUpNewRadiologist(app, 'Ines Moreau');
  await writeReportInPanel(app, DICTATION);

  // The guard's mark on the advice line, and what it says on hover.
  const marked = await shown(app, "//*[contains(@class, 'report-guard-line')]", 'a line the guard marks', { timeoutMs: 20_000 });
  assert.match(await marked.getText(), /3 to 6 months/);
  await app.driver.actions().move({ origin: marked }).perform();
  const popover = await shown(app, "//*[@aria-label='Differences from dictation']", 'the guard pop-over');
  assert.match(await popover.getText(), /Number not dictated/);
  await app.screenshot('guard-mark');

  // The first copy asks; "Copy anyway" copies in the form the panel always used (HTML and plain).
  await clickButton(app, 'Copy');
  await app.waitForText('This report may differ from your dictation in');
  await app.screenshot('copy-question');
  await clickButton(app, 'Copy anyway');
  const firstHtml = await waitFor('HTML on the clipboard', async () => {
    const html = await htmlOnClipboard();
    return html?.includes('IMPRESSION') ? html : undefined;
  });
  assert.match(firstHtml, /<b>IMPRESSION:<\/b>/);
  assert.match(await clipboardAs('UTF8_STRING'), /^IMPRESSION:$/m);
  await app.screenshot('copied-default');

  // "Plain text" with Windows line endings and headings as typed without a colon: plain text only.
  await usePasteProfile(app, 'Plain text', [{ name: 'Plain text', kind: 'plain', headings: 'as-typed', heading_colon: false, line_endings: 'crlf' }]);
  await clickButton(app, 'Copy');
  const plain = await waitFor('the plain profile on the clipboard', async () => {
    const text = await clipboardAs('UTF8_STRING').catch(() => '');
    return text.includes('\r\n') ? text : undefined;
  });
  assert.match(plain, /\r\nIMPRESSION\r\n/);
  assert.doesNotMatch(plain.replace(/\r\n/g, ''), /\n/, 'every line ends in CRLF');
  assert.equal(await htmlOnClipboard(), null, 'a plain-text profile offers no HTML');
  // The same finding was copied anyway before: no question this time.
  assert.doesNotMatch(await app.driver.executeScript('return document.body.innerText;') as string, /may differ from your dictation/);

  // "Rich text" with headings in capitals, not bold: HTML and its plain fallback.
  await usePasteProfile(app, 'Rich text', [{ name: 'Rich text', kind: 'rich', headings: 'upper' }]);
  await clickButton(app, 'Copy');
  const rich = await waitFor('the rich profile on the clipboard', async () => {
    const html = await htmlOnClipboard();
    return html && html.includes('IMPRESSION:') && !html.includes('<b>IMPRESSION:</b>') ? html : undefined;
  });
  assert.match(rich, /12 mm/);
  const fallback = await clipboardAs('UTF8_STRING');
  assert.match(fallback, /^IMPRESSION:$/m);
  assert.doesNotMatch(fallback, /\r/);
  await app.screenshot('copied-rich');

  assert.deepEqual(
    app.consoleMessages().filter((m) => m.level === 'ERROR'),
    [],
    'the page logged errors',
  );
});
