// The template library in the real program: a template made in the drawer is offered by the
// floating panel's template menu, and sample reports handed in as a .docx and a .txt file come
// back as templates of their own in "My Templates".
import { fileURLToPath } from 'node:url';
import { By, Key } from 'selenium-webdriver';
import type { DesktopApp } from '../support/desktop.ts';
import { desktopTest, useDevstack } from '../support/flow.ts';
import { byText, clickButton, fill, literal, pageText, shown, signUpNewRadiologist, writeReportInPanel } from '../support/page.ts';
import { waitFor } from '../support/wait.ts';

useDevstack();

const TEMPLATE_NAME = 'Knee MRI Sports Protocol';
const SAMPLES = ['mri-lumbar-spine-sample.docx', 'xray-chest-pa-sample.txt'].map((name) =>
  fileURLToPath(new URL(`../fixtures/${name}`, import.meta.url)),
);

// A CT abdomen report: a study for which the new templates are not meant, so the report is written
// without asking which template to use.
const DICTATION = 'Female patient, 46 years. CT abdomen. The liver is normal in size. A 7 mm calculus in the gallbladder. No free fluid.';


/** The template card of that name in the library grid. */
const card = (name: string) => `//article[@role='button'][.//h3[normalize-space(.)=${literal(name)}]]`;

async function createTemplateInDrawer(app: DesktopApp): Promise<void> {
  await clickButton(app, 'Create Template');
  const drawer = await shown(app, "//*[@role='dialog'][.//h2[normalize-space(.)='Create New Template']]", 'the template drawer');
  await fill(app, 'e.g., CT Brain Plain', TEMPLATE_NAME);
  await (await shown(app, "//button[@id='template-study']", 'the study picker')).click();
  await fill(app, 'Search by name or modality...', 'knee');
  await (await shown(app, byText("*[@role='option']", 'MRI Knee'), 'the study MRI Knee')).click();
  await fill(app, 'Enter description', 'Ligament, meniscus and cartilage review');
  await fill(app, 'Enter protocol information', 'PD fat-saturated in three planes');
  // A line under the Observations title: text typed there stays in the editor only.
  const observations = await shown(app, "//*[@id='template-content']//h3[normalize-space(.)='Observations']", 'the Observations title');
  await observations.click();
  const editor = await shown(app, "//*[@id='template-content']", 'the template content editor');
  await editor.sendKeys(Key.END, Key.ENTER, 'Menisci, cruciate and collateral ligaments.');
  await app.waitForText('Menisci, cruciate and collateral ligaments.');
  await app.screenshot('drawer-filled');
  await clickButton(app, 'Save Template');
  await waitFor('the drawer to close', async () => !(await drawer.isDisplayed().catch(() => false)), { timeoutMs: 20_000 });
  await shown(app, card(TEMPLATE_NAME), 'the new template in My Templates', { timeoutMs: 20_000 });
  await app.waitForText('1 of 1 templates');
  await app.screenshot('template-created');
}

async function addSampleFiles(app: DesktopApp): Promise<void> {
  await clickButton(app, 'Add your templates');
  await shown(app, "//*[@role='dialog'][.//h2[normalize-space(.)='Add your templates']]", 'the "Add your templates" dialog');
  const input = await app.driver.findElement(By.css("[data-testid='template-file-input']"));
  await input.sendKeys(SAMPLES.join('\n'));
  await shown(app, "//ul[@aria-label='Chosen files'][count(li)=2]", 'both sample files listed');
  await app.waitForText('mri-lumbar-spine-sample.docx');
  await app.screenshot('samples-chosen');
  await clickButton(app, 'Add templates');
  await waitFor(
    'the derived templates in My Templates',
    async () => {
      const text = await pageText(app);
      return !text.includes('Add templates') && /MRI LUMBAR SPINE/i.test(text) && /XRAY CHEST PA/i.test(text);
    },
    { timeoutMs: 30_000 },
  );
  await app.waitForText('3 of 3 templates');
  await app.screenshot('derived-templates');
}

desktopTest('a template made in the drawer is offered by the panel; sample files become templates', async (app) => {
  await signUpNewRadiologist(app, 'Amira Castell');
  await (await shown(app, byText('button', 'Library'), 'the Library entry')).click();
  await shown(app, "//h2[normalize-space(.)='Report Templates']", 'the template library');
  await app.waitForText('No templates found');
  await app.screenshot('library-empty');

  await createTemplateInDrawer(app);
  await addSampleFiles(app);

  // The panel loads the template list when its report opens; the new template is in the menu.
  await writeReportInPanel(app, DICTATION);
  await (await shown(app, "//button[@title='Change template']", 'the template chip')).click();
  await shown(app, `//*[@role='menu']//*[@role='menuitem'][contains(normalize-space(.), ${literal(TEMPLATE_NAME)})]`, 'the new template in the panel menu');
  await app.screenshot('panel-template-menu');
}, { timeoutMs: 240_000 });
