// The reports archive and the report view in the real program: a report written from the panel is
// at the top of the archive; it opens, takes an edit saved as a new version, gives the earlier
// version back on restore, and the shell's open-report event brings it up with its validation,
// where disagreeing with a card reaches the usage-event collector.
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { desktopTest, useDevstack } from '../support/flow.ts';
import type { DesktopApp } from '../support/desktop.ts';
import { clickButton, pageText, shown, signUpNewRadiologist, writeReportInPanel } from '../support/page.ts';
import { waitFor } from '../support/wait.ts';

const devstack = useDevstack();

// The hypodense lesion has no size, which the validator flags.
const DICTATION =
  'Male patient, 58 years. CT abdomen. The liver is normal in size. A hypodense lesion in the spleen. A 9 mm calculus in the gallbladder. No free fluid.';

/** Writes a report from the floating panel by typing the dictation and pressing Generate. */
async function reportFromPanel(app: DesktopApp): Promise<void> {
  await writeReportInPanel(app, DICTATION);
  await app.screenshot('panel-report');
}

desktopTest('a report from the panel in the archive: open, save a new version, restore, open from the shell', async (app) => {
  await signUpNewRadiologist(app, 'Noor Haddad');
  // The main page opens the panel by itself.
  await reportFromPanel(app);

  await app.driver.switchTo().window(app.mainHandle);
  await (await shown(app, "//*[self::button or self::a][normalize-space(.)='Reports']", 'the Reports entry')).click();
  await app.waitForText('Reports Archive');
  await shown(app, "(//table//tbody/tr)[1]", 'the first archive row', { timeoutMs: 20_000 });
  // The list is drawn again when the new report's announcement arrives, so the row is looked up
  // afresh on every try.
  await waitFor('the new report at the top', async () =>
    /CT|Abdomen/i.test(await (await shown(app, '(//table//tbody/tr)[1]', 'the first archive row', { timeoutMs: 1_000 })).getText()),
  );
  await app.screenshot('archive');

  // A row opens on a click anywhere in it (here its study name).
  await (await shown(app, '(//table//tbody/tr)[1]/td[2]', 'the study name of the first row')).click();
  await app.waitForText('Versions (1)', { timeoutMs: 20_000 });
  const editor = await shown(app, "//*[@data-slate-editor='true']", 'the report editor');
  await editor.click();
  await editor.sendKeys(Key.END, Key.ENTER, 'Mild hepatic steatosis.');
  await app.waitForText('Mild hepatic steatosis.');
  await app.screenshot('edited');
  await clickButton(app, 'Save New');
  await app.waitForText('Versions (2)', { timeoutMs: 20_000 });

  await clickButton(app, 'Versions (2)');
  await shown(app, "//*[@aria-label='Version 1']", 'version 1 in the history');
  await app.screenshot('versions');
  await (await shown(app, "//*[@aria-label='Version 1']//button[normalize-space(.)='Restore']", 'Restore on version 1')).click();
  await app.waitForText('Restore Version?');
  await (await shown(app, "//*[@role='dialog' or @role='alertdialog']//button[normalize-space(.)='Restore']", 'the dialog\'s Restore')).click();
  // Restoring keeps the history: the earlier text comes back as a third version.
  await app.waitForText('Versions (3)', { timeoutMs: 20_000 });
  await waitFor('the earlier text back in the editor', async () => !(await editor.getText()).includes('Mild hepatic steatosis.'), { timeoutMs: 20_000 });
  await app.screenshot('restored');

  // The shell's open-report event (sent here from the panel) opens the report with its validation.
  await app.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
  const id = (await app.driver.executeScript(
    'return JSON.parse(localStorage.getItem("quorix_flow_floater_draft") || "{}")?.currentReport?.report_id ?? null;',
  )) as number | null;
  assert.ok(id !== null && id > 0, 'the panel holds the report it wrote');
  await app.call('open_main_window_with_report', { reportId: id, openValidation: true });
  await app.driver.switchTo().window(app.mainHandle);
  await waitFor('the validation results', async () => /Validation Results/.test(await pageText(app)), { timeoutMs: 30_000 });
  const disagree = await shown(app, "//button[normalize-space(.)='Disagree']", 'a card to disagree with', { timeoutMs: 30_000 });
  await app.screenshot('opened-with-validation');
  await disagree.click();
  await app.waitForText('You disagreed with this finding');
  // The verdict reaches the collector (the page sends its usage events in batches).
  const verdict = await waitFor(
    'the verdict at the collector',
    async () => {
      const answer = await fetch(`${devstack().collectorUrl}/api/v1/events?event_type=validation_feedback&limit=50`);
      const events = ((await answer.json()) as { events: { report_id?: number; payload?: { feedback?: string } }[] }).events;
      return events.find((event) => event.report_id === id);
    },
    { timeoutMs: 30_000 },
  );
  assert.equal(verdict.payload?.feedback, 'disagree');
  await app.screenshot('disagreed');
});
