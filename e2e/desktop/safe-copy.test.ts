// Safe copy in the real program: the meaning-change guard marks the report line that says
// something the radiologist did not dictate and asks before the first copy; then each paste
// profile, set up and made active in the main window's settings card, puts its own form on the X
// clipboard when the panel copies.
import assert from 'node:assert/strict';
import { desktopTest, useDevstack } from '../support/flow.ts';
import type { DesktopApp } from '../support/desktop.ts';
import { clickButton, literal, noPageErrors, shown, signUpNewRadiologist, writeReportInPanel } from '../support/page.ts';
import { waitFor } from '../support/wait.ts';
import { clipboardAs } from '../support/x11.ts';

useDevstack();

// The report advises a follow-up "in 3 to 6 months" for the cyst: numbers nobody dictated.
const DICTATION = 'Female patient, 52 years. CT abdomen. A 12 mm cyst in the left kidney. The liver is normal in size. No free fluid.';

const CARD = "//section[@aria-label='Paste format']";

/** Opens the main window's settings at the paste format card. */
async function openPasteFormat(app: DesktopApp): Promise<void> {
  await app.driver.switchTo().window(app.mainHandle);
  await clickButton(app, 'Settings');
  const card = await shown(app, CARD, 'the paste format card', { timeoutMs: 20_000 });
  // Only the content scrolls (scrollIntoView would also move the window's fixed frame).
  await app.driver.executeScript(
    'const main = document.querySelector("main"); main.scrollTop += arguments[0].getBoundingClientRect().top - main.getBoundingClientRect().top - 16;',
    card,
  );
}

/** Picks an option of one of the card's lists. */
async function chooseOption(app: DesktopApp, label: string, option: string): Promise<void> {
  const list = `${CARD}//span[normalize-space(.)=${literal(label)}]/following::*[@role='combobox'][1]`;
  await (await shown(app, list, `the list "${label}"`)).click();
  await (await shown(app, `//*[@role='option'][normalize-space(.)=${literal(option)}]`, `the option "${option}"`)).click();
  await waitFor(`the list "${label}" to show ${option}`, async () => (await (await shown(app, list, `the list "${label}"`)).getText()).trim() === option);
}

/** Edits the named profile with `edit`, saves it and makes it the one copies use. */
async function setUpProfile(app: DesktopApp, name: string, edit: () => Promise<void>): Promise<void> {
  await (await shown(app, `${CARD}//button[@role='radio'][normalize-space(.)=${literal(name)}]`, `the profile "${name}"`)).click();
  await shown(app, `${CARD}//*[@role='group'][@aria-label=${literal(`Options of ${name}`)}]`, `the options of "${name}"`);
  await edit();
  await (await shown(app, `${CARD}//button[normalize-space(.)='Save changes'][not(@disabled)]`, 'the enabled save button')).click();
  await shown(app, `${CARD}//button[normalize-space(.)='Save changes'][@disabled]`, 'the profile saved', { timeoutMs: 20_000 });
  // Saving the profile copies already use keeps it active; another one is made active here.
  const choice = await shown(
    app,
    `${CARD}//button[normalize-space(.)='Use for copying' or normalize-space(.)='Active profile']`,
    'the active-profile button',
  );
  if ((await choice.getText()).trim() === 'Use for copying') await choice.click();
  await shown(app, `${CARD}//button[normalize-space(.)='Active profile']`, `"${name}" active`, { timeoutMs: 20_000 });
  const active = `${CARD}//button[@role='radio'][normalize-space(.)=${literal(name)}][.//*[@aria-label='Active']]`;
  await shown(app, active, `the check mark on "${name}"`);
}

async function backToPanel(app: DesktopApp): Promise<void> {
  await app.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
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
  await openPasteFormat(app);
  await setUpProfile(app, 'Plain text', async () => {
    await chooseOption(app, 'Line endings', 'CRLF (Windows)');
    const colon = await shown(app, `${CARD}//label[normalize-space(.)='Colon after headings']/input`, 'the colon switch');
    if (await colon.isSelected()) await colon.click();
    // The preview shows the report the panel holds, laid out as it will paste.
    await waitFor('the preview without colons', async () => {
      const preview = await (await shown(app, `${CARD}//*[@data-testid='paste-preview-plain']`, 'the plain preview')).getText();
      return /^IMPRESSION$/m.test(preview) && preview.includes('12 mm');
    });
  });
  await app.screenshot('paste-format-plain');
  await backToPanel(app);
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
  await openPasteFormat(app);
  await setUpProfile(app, 'Rich text', async () => {
    await chooseOption(app, 'Headings', 'UPPER CASE');
    await waitFor('the rich preview without bold headings', async () => {
      const html = (await app.driver.executeScript(
        'return document.querySelector("[data-testid=paste-preview-rich]").innerHTML;',
      )) as string;
      return html.includes('IMPRESSION:') && !/<b>IMPRESSION:<\/b>/.test(html);
    });
  });
  await app.screenshot('paste-format-rich');
  await backToPanel(app);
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

  noPageErrors(app);
});
