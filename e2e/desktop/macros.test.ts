// Smart macros and referring physicians in the real program: a macro made in the library's drawer
// for a pathology gives its wording to a report whose dictation names that pathology, and a
// referring physician added with a study note is listed and keeps the note.
import { By, type WebElement } from 'selenium-webdriver';
import { desktopTest, useDevstack } from '../support/flow.ts';
import type { DesktopApp } from '../support/desktop.ts';
import { byText, clickButton, fill, heading, literal, shown, signUpNewRadiologist, writeReportInPanel } from '../support/page.ts';
import { waitFor } from '../support/wait.ts';

useDevstack();

const MACRO_WORDING = 'Gallbladder calculus, described in the house style of this department';

// The calculus finding names the macro's pathology, so the report takes the macro's wording.
const DICTATION = 'Male patient, 58 years. CT abdomen. The liver is normal in size. A 9 mm calculus in the gallbladder. No free fluid.';

// The rendered text as the page has it (WebDriver's own text leaves out lines cut with an ellipsis).
const textOf = async (app: DesktopApp, element: WebElement) => (await app.driver.executeScript('return arguments[0].innerText;', element)) as string;

async function typeInto(app: DesktopApp, tag: 'input' | 'textarea', placeholder: string, value: string): Promise<void> {
  const field = await shown(app, `//${tag}[@placeholder=${literal(placeholder)}]`, `the field "${placeholder}"`);
  await field.clear();
  await field.sendKeys(value);
  await waitFor(`the field "${placeholder}" to hold what was typed`, async () => (await field.getAttribute('value')) === value);
}

/** Opens the newest report of the archive in the main window and gives its text. */
async function newestReportText(app: DesktopApp): Promise<string> {
  await app.driver.switchTo().window(app.mainHandle);
  await clickButton(app, 'Reports');
  await app.waitForText('Reports Archive');
  await shown(app, '(//table//tbody/tr)[1]', 'the first archive row', { timeoutMs: 20_000 });
  await (await shown(app, '(//table//tbody/tr)[1]/td[2]', 'the study name of the first row')).click();
  await app.waitForText('Versions (1)', { timeoutMs: 20_000 });
  const editor = await shown(app, "//*[@data-slate-editor='true']", 'the report editor');
  return waitFor('the report text', async () => {
    const text = await textOf(app, editor);
    return text.includes('IMPRESSION') ? text : undefined;
  });
}

desktopTest('a macro made in the library shapes the report; a physician keeps a study note', async (app) => {
  await signUpNewRadiologist(app, 'Lena Ortiz');

  await clickButton(app, 'Library');
  await heading(app, 'Clinical Resources');
  await clickButton(app, 'Smart Macros');
  await heading(app, 'Smart Macros');
  await app.waitForText('No active macros', { timeoutMs: 20_000 });
  await app.screenshot('macros-empty');

  await clickButton(app, 'Create Macro');
  await heading(app, 'Create New Macro');
  await typeInto(app, 'input', 'e.g., Pneumonia', 'Calculus');
  await typeInto(app, 'textarea', 'Enter the full text of the macro here...', MACRO_WORDING);
  await app.waitForText('10 words');
  await (await shown(app, byText('button', 'Select studies...'), 'the study list')).click();
  await typeInto(app, 'input', 'Search studies...', 'contrast');
  await (await shown(app, "//*[@role='option'][normalize-space(.)='Abdomen Pelvis Contrast']", 'the CT abdomen study')).click();
  await app.waitForText('Abdomen Pelvis Contrast (CT)');
  await app.screenshot('macro-drawer');
  await clickButton(app, 'Save Macro');
  await app.waitForText('Macro created successfully', { timeoutMs: 20_000 });
  const card = await shown(app, "//article[@aria-label='Calculus']", 'the new macro card', { timeoutMs: 20_000 });
  await waitFor('the card with its study', async () => (await textOf(app, card)).includes('1 study'));
  await waitFor('the drawer gone', async () => (await app.driver.findElements(By.xpath("//*[@role='dialog']"))).length === 0);
  await app.screenshot('macros-list');

  // The macro's own page shows it in full, with its study and status.
  await (await shown(app, "//article[@aria-label='Calculus']//button[@aria-label='View details']", 'the macro page link')).click();
  await shown(app, "//h2[normalize-space(.)='Calculus']", 'the macro page heading', { timeoutMs: 20_000 });
  await app.waitForText('Macro Details');
  await app.waitForText('Abdomen Pelvis Contrast');
  await app.waitForText(MACRO_WORDING);
  await app.screenshot('macro-page');
  await clickButton(app, 'Back');
  await heading(app, 'Smart Macros');

  await writeReportInPanel(app, DICTATION);
  await app.screenshot('panel-report');
  const report = await newestReportText(app);
  if (!report.includes(MACRO_WORDING)) throw new Error(`the report does not carry the macro's wording:\n${report}`);
  await app.screenshot('report-with-macro');

  await clickButton(app, 'Library');
  await clickButton(app, 'Referring Physicians');
  await heading(app, 'Referring Physicians');
  await app.waitForText('No referring physicians', { timeoutMs: 20_000 });
  await clickButton(app, 'Add Physician');
  await heading(app, 'Add Referring Physician');
  await fill(app, 'e.g. Dr. Jane Doe', 'Dr. Amara Okafor');
  await fill(app, 'e.g. Neurology, Oncology', 'Gastroenterology');
  await clickButton(app, 'Add Study Note');
  await (await shown(app, byText('button', 'Select...'), 'the study of the note')).click();
  await typeInto(app, 'input', 'Search by name or modality...', 'abdomen pelvis');
  await (await shown(app, "//*[@role='option'][normalize-space(.)='CT Abdomen Pelvis Contrast']", 'the CT abdomen study')).click();
  await fill(app, 'e.g. Include contrast...', 'Comment on the gallbladder wall.');
  await app.screenshot('physician-drawer');
  await clickButton(app, 'Save Physician');
  await app.waitForText('Physician created successfully', { timeoutMs: 20_000 });
  await waitFor('the drawer gone', async () => (await app.driver.findElements(By.xpath("//*[@role='dialog']"))).length === 0);
  const physician = await shown(app, "//article[@aria-label='Dr. Amara Okafor']", 'the new physician card', { timeoutMs: 20_000 });
  let cardText = '';
  await waitFor('the card with its sub-specialty and note count', async () => {
    cardText = await textOf(app, physician);
    return cardText.includes('Gastroenterology') && cardText.includes('1 study note');
  }).catch((error: Error) => {
    throw new Error(`${error.message}; the card reads ${JSON.stringify(cardText)}`);
  });
  await app.screenshot('physicians-list');

  // Opened again, the physician shows the stored note.
  await physician.click();
  await heading(app, 'Edit Referring Physician');
  await waitFor('the stored note', async () => {
    const note = await shown(app, "//input[@placeholder='e.g. Include contrast...']", 'the note');
    return (await note.getAttribute('value')) === 'Comment on the gallbladder wall.';
  });
  await app.waitForText('CT Abdomen Pelvis Contrast');
  await app.screenshot('physician-reopened');
});
