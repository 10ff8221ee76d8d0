// The administrators' insights and the radiologist's dashboard in the real program. A QC reviewer
// saves reviews through the backend (as the QC panel does); an administrator then signs in and
// sees the figures the backend computed from them: the totals, the reviewer's row, the heat-map
// cell of the hour they were saved, the reviewer's history and one review in full. A radiologist
// with reports sees their totals and most recent reports on the dashboard.
import assert from 'node:assert/strict';
import { createAccount, type EmulatorAccount } from '../support/accounts.ts';
import type { Devstack } from '../support/devstack.ts';
import { desktopTest, useDevstack } from '../support/flow.ts';
import type { DesktopApp } from '../support/desktop.ts';
import { at, byText, clickButton, heading, leaveJourneyForSignIn, literal, pageText, shown, signIn, userMenuShows } from '../support/page.ts';
import { waitFor } from '../support/wait.ts';

const devstack = useDevstack();

const IST_OFFSET_MS = (5 * 60 + 30) * 60_000;
const DAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

/** A signed-in backend session for an emulator account, as the program holds one. */
async function backendSession(stack: Devstack, account: EmulatorAccount) {
  const answer = await fetch(`http://${stack.authEmulatorHost}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=any`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: account.email, password: account.password, returnSecureToken: true }),
  });
  const token = String(((await answer.json()) as { idToken: string }).idToken);
  const call = async (method: string, path: string, body?: unknown): Promise<unknown> => {
    const response = await fetch(`${stack.backendUrl}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${path} answered ${response.status}: ${text}`);
    return text ? JSON.parse(text) : null;
  };
  await call('POST', '/api/v2/auth/login', { id_token: token });
  return call;
}

function qcReview(changeType: string, passed: boolean, issues: string[]) {
  return {
    request_id: null,
    patient_info: { age: 47, gender: 'F', modality: 'CT', study_name: 'CT Chest Plain', history: 'Cough', organs: ['lungs'] },
    source_report: 'FINDINGS:\nA 6 mm nodule in the right upper lobe.\n\nIMPRESSION:\nSmall nodule.',
    original_source_report: 'FINDINGS:\nA 6 mm nodule in the right upper lobe.\n\nIMPRESSION:\nSmall nodule.',
    edit_dictation: 'change 6 mm to 8 mm in findings',
    edited_report: 'FINDINGS:\nAn 8 mm nodule in the right upper lobe.\n\nIMPRESSION:\nSmall nodule.',
    edited_sections: [
      { name: 'FINDINGS', body: 'An 8 mm nodule in the right upper lobe.', changed: true },
      { name: 'IMPRESSION', body: 'Small nodule.', changed: false },
    ],
    rejected_sections: [],
    iterations: [
      {
        index: 1,
        correction: 'change 6 mm to 8 mm in findings',
        request_id: null,
        change_type: changeType,
        execution_path: 'surgical',
        committed_sections: [],
        rejected_section_names: [],
        timestamp: new Date().toISOString(),
      },
    ],
    diagnosis_tags: ['Pulmonary nodule'],
    change_type: changeType,
    execution_path: 'surgical',
    critic_passed: passed,
    critic_issues: issues,
    escalated_to_full: false,
  };
}

/** Signs the freshly launched program in with an account made outside it, past the set-up, to "/". */
async function signInToMain(app: DesktopApp, account: EmulatorAccount, name: string): Promise<void> {
  await leaveJourneyForSignIn(app);
  await signIn(app, account.email, account.password);
  await at(app, '/');
  await userMenuShows(app, name);
}

const region = (name: string) => `//section[@aria-label=${literal(name)}]`;

async function regionText(app: DesktopApp, name: string): Promise<string> {
  return (await (await shown(app, region(name), `the "${name}" card`)).getText()).replace(/\s+/g, ' ').trim();
}

/** Scrolls the page so that the element stands at the bottom of the view. */
async function scrollTo(app: DesktopApp, xpath: string): Promise<void> {
  const element = await shown(app, xpath, 'the part to show');
  await app.driver.executeScript('arguments[0].scrollIntoView({ block: "end" });', element);
}

async function openTab(app: DesktopApp, name: string): Promise<void> {
  await (await shown(app, `//*[@role='tab'][normalize-space(.)=${literal(name)}]`, `the tab "${name}"`)).click();
}

desktopTest(
  'insights for an administrator: the figures of saved QC reviews, a reviewer\'s history and one review',
  async (app) => {
    const stack = devstack();
    const adminAccount = await createAccount(stack, 'Meera Iyer', 'admin');
    const reviewerAccount = await createAccount(stack, 'Kabir Sethi', 'qc_reviewer');
    const admin = await backendSession(stack, adminAccount);
    const reviewer = await backendSession(stack, reviewerAccount);

    // Whatever the backend held before stays in the team figures; this flow adds three reviews.
    const before = (await admin('GET', '/api/v5/insights/quorix/kpis')) as { quorix_total: number };
    const beforeMap = (await admin('GET', '/api/v5/insights/quorix/heatmap')) as { grid: number[][] };
    for (const [type, passed, issues] of [
      ['wording', true, []],
      ['measurement', true, []],
      ['measurement', false, ['Missing laterality: right or left']],
    ] as const) {
      await reviewer('POST', '/api/v5/qc-review/save', qcReview(type, passed, [...issues]));
    }
    const saved = (await admin('GET', `/api/v5/insights/quorix/user/${encodeURIComponent(reviewerAccount.email)}`)) as {
      reviews: { id: string; created_at: string }[];
    };
    assert.equal(saved.reviews.length, 3);
    // The heat-map cell of the hour the reviews were saved, in IST.
    const cells = new Map<string, number>();
    for (const { created_at } of saved.reviews) {
      const local = new Date(Date.parse(created_at) + IST_OFFSET_MS);
      const key = `${(local.getUTCDay() + 6) % 7}:${local.getUTCHours()}`;
      cells.set(key, (cells.get(key) ?? 0) + 1);
    }

    await signInToMain(app, adminAccount, 'Meera Iyer');
    await (await shown(app, "//*[self::button or self::a][normalize-space(.)='Insights']", 'the Insights entry')).click();
    await at(app, '/insights');
    await heading(app, 'Insights');

    // The organisation's platform is out of reach here: its figures are missing, not zero.
    await waitFor('the platform figures', async () => /^QC today\s*—$/i.test(await regionText(app, 'QC today')));
    await shown(app, `${region('Last 7 days — leaderboard')}//*[normalize-space(.)='No data']`, 'the empty leaderboard');
    await app.screenshot('corvane-wide');

    await openTab(app, 'On Quorix');
    const total = String(before.quorix_total + 3);
    await shown(app, `//*[@data-testid='kpi-reviews-total'][normalize-space(.)='${total}']`, `reviews all-time of ${total}`, { timeoutMs: 20_000 });
    const row = await shown(app, `//table[@aria-label='Per-user activity on Quorix']//tr[td[1][normalize-space(.)=${literal(reviewerAccount.email)}]]`, 'the reviewer\'s row');
    const cellsOfRow = await Promise.all((await row.findElements({ xpath: './td' })).map(async (td) => (await td.getText()).trim()));
    // Reviews, last 7 days, average iterations, pass rate and top change, as the backend computed them.
    assert.deepEqual(cellsOfRow.slice(0, 6), [reviewerAccount.email, '3', '3', '1.00', '66.7', 'measurement']);
    for (const [key, mine] of cells) {
      const [day, hour] = key.split(':').map(Number);
      const n = beforeMap.grid[day][hour] + mine;
      const label = `${DAYS[day]} ${String(hour).padStart(2, '0')}:00 IST — ${n} ${n === 1 ? 'review' : 'reviews'}`;
      await shown(app, `//*[@role='gridcell'][@aria-label=${literal(label)}]`, `the heat-map cell "${label}"`);
    }
    await shown(app, "//*[@data-testid='critic-reason'][contains(normalize-space(.), 'Missing laterality')]", 'the critic-failure reason');
    await app.screenshot('on-quorix');
    await scrollTo(app, region('When Quorix is used — IST heatmap'));
    await app.screenshot('on-quorix-heatmap');

    await (await row.findElement({ xpath: './td[1]' })).click();
    const userDialog = "//*[@role='dialog'][.//h2[normalize-space(.)='Kabir Sethi']]";
    await shown(app, `${userDialog}//*[@data-testid='user-total-reviews'][normalize-space(.)='3']`, 'the reviewer\'s total in the dialog', { timeoutMs: 20_000 });
    await shown(app, `${userDialog}//table[@aria-label='All Quorix reviews']//tbody/tr[3]`, 'three reviews in the history');
    await app.screenshot('user-dialog');

    // The newest review is first; it opens in full over the user.
    await (await shown(app, `${userDialog}//table[@aria-label='All Quorix reviews']//tbody/tr[1]/td[2]`, 'the newest review')).click();
    const reviewDialog = "//*[@role='dialog'][.//h2[starts-with(normalize-space(.), 'Review ')]]";
    await shown(app, `${reviewDialog}//*[normalize-space(.)='Not bridged to ClickHouse']`, 'the review dialog', { timeoutMs: 20_000 });
    const reviewText = await pageText(app);
    assert.match(reviewText, /Critic fail/);
    assert.match(reviewText, /Missing laterality: right or left/);
    assert.match(reviewText, /CT Chest Plain/);
    await app.screenshot('review-dialog');
    await (await shown(app, `${reviewDialog}//*[@role='tab'][normalize-space(.)='Sections (2)']`, 'the sections tab')).click();
    await shown(app, `${reviewDialog}//*[normalize-space(.)='changed']`, 'the changed badge');
    await app.screenshot('review-sections');
    await clickButton(app, 'Back to user');
    await shown(app, userDialog, 'the user dialog again');
    await (await shown(app, `${userDialog}//button[@aria-label='Close']`, 'the close button')).click();
    await waitFor('the dialog closed', async () => (await app.driver.findElements({ xpath: "//*[@role='dialog']" })).length === 0);

    await openTab(app, 'Quorix impact');
    await shown(app, `//*[@data-testid='impact-total'][normalize-space(.)='${total}']`, `total Quorix reviews of ${total}`, { timeoutMs: 30_000 });
    assert.match(await regionText(app, 'Minutes saved / report'), /^Minutes saved \/ report\s*—\s*baseline — → —$/i);
    await shown(app, `//table[@aria-label='Per-user before vs after']//tr[contains(@title, 'Low sample (bridged_count=0)')]`, 'a faded low-sample row');
    await shown(app, `${region('Where Quorix gets accepted vs rewritten — team-wide section fidelity')}//*[normalize-space(.)='No section data']`, 'the empty section fidelity', {
      timeoutMs: 30_000,
    });
    await app.screenshot('quorix-impact');
    await scrollTo(app, region('Where Quorix gets accepted vs rewritten — team-wide section fidelity'));
    await app.screenshot('quorix-impact-sections');
  },
  { timeoutMs: 180_000 },
);

desktopTest('the dashboard of a radiologist with reports: totals, the week and the most recent reports', async (app) => {
  const stack = devstack();
  const account = await createAccount(stack, 'Farah Siddiqui');
  const radiologist = await backendSession(stack, account);
  const system = (await radiologist('GET', '/api/v2/templates/system')) as { templates?: { id: number }[] };
  const templateId = system.templates?.[0]?.id;
  const created: number[] = [];
  for (const [title, age, gender] of [
    ['CT Brain Plain', 64, 'Male'],
    ['MRI Lumbar Spine', 38, 'Female'],
  ] as const) {
    const report = (await radiologist('POST', '/api/v2/reports', {
      title,
      transcript: `${title} dictation`,
      age,
      gender,
      restructure_report: `${title.toUpperCase()}\n\nIMPRESSION:\nNo acute abnormality.`,
      ...(templateId ? { template_id: templateId } : {}),
    })) as { report_id: number };
    created.push(report.report_id);
  }

  await signInToMain(app, account, 'Farah Siddiqui');
  await heading(app, 'System Overview');
  await shown(app, "//*[@data-testid='total-reports'][normalize-space(.)='2']", 'two reports in total', { timeoutMs: 20_000 });
  await shown(app, "//*[@data-testid='reports-this-week'][normalize-space(.)='2']", 'two reports this week');
  const recent = `${region('Recent Reports')}//tbody/tr`;
  await shown(app, `${recent}[1][td[1][normalize-space(.)='ORD-${created[1]}']][td[2][normalize-space(.)='MRI Lumbar Spine']][td[3][normalize-space(.)='38y, Female']]`, 'the newest report first');
  await shown(app, `${recent}[2][td[1][normalize-space(.)='ORD-${created[0]}']]`, 'the older report second');
  await shown(app, byText('span', 'Showing 2 most recent reports'), 'the count of recent reports');
  if (templateId) await shown(app, "//*[@data-testid='modality-entry'][contains(normalize-space(.), '100%')]", 'the modality mix');
  await app.screenshot('dashboard');

  // A recent report opens in the archive's report view.
  await (await shown(app, `${recent}[2]/td[2]`, 'the older report\'s study name')).click();
  await app.waitForText('Reports Archive', { timeoutMs: 20_000 });
  await waitFor('the report opened', async () => (await pageText(app)).includes('CT BRAIN PLAIN'), { timeoutMs: 20_000 });
  await app.screenshot('opened-from-dashboard');
});
