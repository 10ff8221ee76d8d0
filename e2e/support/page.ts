// Finding and using what a page shows, the way a user sees it: buttons and fields by their text,
// headings, list boxes, the page's address; and signing up a new account through the forms.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { By, type WebElement } from 'selenium-webdriver';
import type { DesktopApp } from './desktop.ts';
import { waitFor, type WaitOptions } from './wait.ts';

/** An XPath string literal for `text` (which may hold either kind of quote). */
export function literal(text: string): string {
  if (!text.includes("'")) return `'${text}'`;
  return `concat(${text.split("'").map((part) => `'${part}'`).join(`, "'", `)})`;
}

/** The first shown element matching the XPath. */
export async function shown(app: DesktopApp, xpath: string, what: string, options?: WaitOptions): Promise<WebElement> {
  return waitFor(
    what,
    async () => {
      for (const element of await app.driver.findElements(By.xpath(xpath))) {
        if (await element.isDisplayed()) return element;
      }
      return undefined;
    },
    options,
  );
}

export const byText = (tag: string, text: string) => `//${tag}[normalize-space(.)=${literal(text)}]`;

export async function clickButton(app: DesktopApp, name: string): Promise<void> {
  await (await shown(app, byText('button', name), `a button "${name}"`)).click();
}

export async function fill(app: DesktopApp, placeholder: string, value: string): Promise<void> {
  const input = await shown(app, `//input[@placeholder=${literal(placeholder)}]`, `the field "${placeholder}"`);
  await input.clear();
  await input.sendKeys(value);
  await waitFor(`the field "${placeholder}" to hold what was typed`, async () => (await input.getAttribute('value')) === value);
}

/** Opens the list box under `label` and picks an option. */
export async function choose(app: DesktopApp, label: string, option: string): Promise<void> {
  const list = `//label[normalize-space(.)=${literal(label)}]/following::*[@role='combobox'][1]`;
  await (await shown(app, list, `the list "${label}"`)).click();
  await (await shown(app, `//*[@role='option'][normalize-space(.)=${literal(option)}]`, `the option "${option}"`)).click();
  await waitFor(`the list "${label}" to show ${option}`, async () => (await (await shown(app, list, `the list "${label}"`)).getText()).trim() === option);
}

export async function heading(app: DesktopApp, text: string): Promise<void> {
  await shown(app, `//*[self::h1 or self::h2][normalize-space(.)=${literal(text)}]`, `the heading "${text}"`);
}

/** Waits until the current window's page is at `path`. */
export async function at(app: DesktopApp, path: string): Promise<void> {
  await waitFor(`the page at ${path}`, async () => (await app.driver.getCurrentUrl()) === `qf://app${path}`);
}

export async function userMenuShows(app: DesktopApp, name: string): Promise<void> {
  await shown(app, `//button[@aria-label='User menu'][contains(normalize-space(.), ${literal(name)})]`, `the user menu naming ${name}`);
}

/** Shows the page in the theme given, as the theme setting does. */
export async function useTheme(app: DesktopApp, theme: 'light' | 'dark'): Promise<void> {
  await app.driver.executeScript(`document.documentElement.classList.toggle('dark', arguments[0] === 'dark');`, theme);
}

export async function signIn(app: DesktopApp, email: string, password: string): Promise<void> {
  await heading(app, 'Welcome Back');
  await fill(app, 'Enter your email', email);
  await fill(app, 'Enter your password', password);
  await clickButton(app, 'Sign In');
}

export const newEmail = () => `d-${randomUUID().slice(0, 8)}@example.test`;
export const testPassword = 'secret-pass-1';

/**
 * From the first-run journey, where a fresh program starts, to the sign-in page. The device is made
 * one on which the program was set up before the journey existed (the microphone was asked for and
 * no journey is under way), so the sign-in that follows lands on the main screens the way such a
 * user's does. The journey itself has its own flow (desktop/onboarding.test.ts).
 */
export async function leaveJourneyForSignIn(app: DesktopApp): Promise<void> {
  await at(app, '/onboarding');
  await clickButton(app, 'Log in');
  await at(app, '/auth');
  await app.driver.executeScript(
    "localStorage.setItem('microphone_permission_requested', 'true'); localStorage.removeItem('qf_journey_v1');",
  );
}

/** Creates an account from the first start and lands on the main screen, signed in. */
export async function signUpNewRadiologist(app: DesktopApp, name: string): Promise<string> {
  const email = newEmail();
  await leaveJourneyForSignIn(app);
  await clickButton(app, 'Sign up');
  await fill(app, 'Enter your full name', name);
  await fill(app, 'Enter your email', email);
  await fill(app, 'Create a password', testPassword);
  await choose(app, 'Specialization', 'Diagnostic Radiology');
  await choose(app, 'Region', 'India');
  await clickButton(app, 'Create Account');
  await at(app, '/');
  await userMenuShows(app, name);
  return email;
}

/** The page's visible text. */
export const pageText = async (app: DesktopApp): Promise<string> => (await app.driver.executeScript('return document.body.innerText;')) as string;

/**
 * Writes a report in the floating panel: opens the collapsed pill, types `dictation` into the
 * dictation text, presses Generate and waits until the report is drawn to its last line.
 */
export async function writeReportInPanel(app: DesktopApp, dictation: string): Promise<void> {
  await app.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
  await (await shown(app, "//*[contains(@class, 'collapsed-pill')]", 'the panel pill')).click();
  const bubble = await shown(app, "//*[contains(@class, 'qf-bubble-text')]", 'the dictation text');
  // While the panel grows the text is in the page but cannot take a click yet.
  await waitFor('the dictation text to take a click', () => bubble.click().then(() => true, () => false));
  await bubble.sendKeys(dictation);
  const lastWords = dictation.trim().split(/\s+/).slice(-3).join(' ');
  await waitFor('the typed dictation', async () => (await bubble.getText()).includes(lastWords));
  await (await shown(app, "//button[@aria-label='Generate report']", 'the generate button')).click();
  await waitFor(
    'the report written in the panel',
    async () => (await app.driver.findElements({ css: '.qf-dock[data-settled="true"]' })).length === 1 && (await pageText(app)).includes('IMPRESSION'),
    { timeoutMs: 60_000 },
  );
}

/** Fails when the page has logged an error. */
export function noPageErrors(app: DesktopApp): void {
  assert.deepEqual(
    app.consoleMessages().filter((m) => m.level === 'ERROR'),
    [],
    'the page logged errors',
  );
}
