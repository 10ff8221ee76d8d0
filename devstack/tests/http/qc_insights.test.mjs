import { test } from 'node:test';
import assert from 'node:assert/strict';
import { api, backdate, newUser } from './helpers.mjs';

const review = (overrides = {}) => ({
  request_id: 'req-1',
  patient_info: { age: 54, gender: 'M', modality: 'CT', study_name: 'Brain Plain', history: '', organs: [] },
  source_report: 'FINDINGS\nNo bleed.',
  original_source_report: 'FINDINGS\nNo bleed.',
  edit_dictation: 'say no haemorrhage',
  edited_report: 'FINDINGS:\nNo haemorrhage.',
  edited_sections: [{ name: 'FINDINGS', body: 'No haemorrhage.', changed: true }],
  rejected_sections: [],
  iterations: [{ index: 1, correction: 'say no haemorrhage' }],
  diagnosis_tags: null,
  change_type: 'wording',
  execution_path: 'section_edit',
  critic_passed: true,
  critic_issues: [],
  escalated_to_full: false,
  ...overrides,
});

test('roles: QC for qc_reviewer and admin, insights for admin only', async () => {
  const rad = await newUser();
  const qc = await newUser({ role: 'qc_reviewer' });
  const admin = await newUser({ role: 'admin' });
  assert.equal(qc.user.role, 'qc_reviewer');
  const cases = [
    [rad, '/api/v5/qc-review/stats', 403], [qc, '/api/v5/qc-review/stats', 200], [admin, '/api/v5/qc-review/stats', 200],
    [rad, '/api/v5/insights/quorix/kpis', 403], [qc, '/api/v5/insights/quorix/kpis', 403], [admin, '/api/v5/insights/quorix/kpis', 200],
  ];
  for (const [who, path, status] of cases) {
    const res = await api(who, 'GET', path);
    assert.equal(res.status, status, `${who.user.role} ${path}`);
    if (status === 403) assert.match(res.body.detail, /role/);
  }
});

test('QC review: parse, save, history, stats; bad saves are 422', async () => {
  const qc = await newUser({ role: 'qc_reviewer' });
  const parsed = await api(qc, 'POST', '/api/v5/qc-review/parse-report',
    { source_report: 'CLINICAL INDICATION\nHeadache\nFINDINGS\nNo bleed.\nIMPRESSION:\nNormal.' });
  assert.deepEqual(parsed.body.sections.map((s) => s.name), ['CLINICAL INDICATION', 'FINDINGS', 'IMPRESSION']);

  const saved = await api(qc, 'POST', '/api/v5/qc-review/save', review());
  assert.equal(saved.status, 201);
  assert.match(saved.body.id, /^[0-9a-f-]{36}$/);
  await api(qc, 'POST', '/api/v5/qc-review/save', review({ critic_passed: false, change_type: 'laterality', rejected_sections: ['FINDINGS'] }));
  const history = await api(qc, 'GET', '/api/v5/qc-review/history?page=1&page_size=1');
  assert.equal(history.body.total, 2);
  assert.equal(history.body.items.length, 1);
  assert.equal(history.body.items[0].rejected_count, 1, 'newest first');
  assert.equal(history.body.items[0].patient_info.study_name, 'Brain Plain');
  const stats = await api(qc, 'GET', '/api/v5/qc-review/stats');
  assert.deepEqual(stats.body, { total: 2, this_week: 2, passed: 1, by_change_type: { wording: 1, laterality: 1 } });

  for (const [body, detail] of [
    [review({ critic_passed: 'yes' }), /critic_passed/],
    [review({ edited_sections: [{ body: 'x' }] }), /edited_sections/],
    [review({ patient_info: { age: 200 } }), /age/],
    [{ ...review(), edited_report: undefined }, /edited_report/],
  ]) {
    const res = await api(qc, 'POST', '/api/v5/qc-review/save', body);
    assert.equal(res.status, 422);
    assert.match(res.body.detail, detail);
  }
  assert.equal((await api(qc, 'GET', '/api/v5/qc-review/stats')).body.total, 2);
});

test('insights: computed from stored reviews; platform figures are null, never invented', async () => {
  const admin = await newUser({ role: 'admin' });
  const qc = await newUser({ role: 'qc_reviewer' });
  const a = await api(qc, 'POST', '/api/v5/qc-review/save', review({ critic_issues: ['Missing laterality: left or right?'], critic_passed: false }));
  await api(qc, 'POST', '/api/v5/qc-review/save', review({ iterations: [{ index: 1 }, { index: 2 }, { index: 3 }] }));

  const users = (await api(admin, 'GET', '/api/v5/insights/quorix/users')).body.items;
  const mine = users.find((x) => x.email === qc.email);
  assert.equal(mine.reviews, 2);
  assert.equal(mine.critic_pass_pct, 50);
  assert.equal(mine.avg_iterations, 2);
  const kpis = (await api(admin, 'GET', '/api/v5/insights/quorix/kpis')).body;
  assert.ok(kpis.quorix_total >= 2 && kpis.quorix_today >= 2);
  const heat = (await api(admin, 'GET', '/api/v5/insights/quorix/heatmap')).body;
  assert.equal(heat.grid.length, 7);
  assert.equal(heat.grid[0].length, 24);
  assert.equal(heat.grid.flat().reduce((x, y) => x + y, 0), kpis.quorix_total);
  const failures = (await api(admin, 'GET', '/api/v5/insights/quorix/critic-failures?days=30&limit=10')).body;
  const reason = failures.top_reasons.find((r) => r.reason === 'Missing laterality');
  assert.equal(reason.count_failed, 1);

  const detail = (await api(admin, 'GET', `/api/v5/insights/quorix/user/${encodeURIComponent(qc.email)}`)).body;
  assert.equal(detail.summary.total_reviews, 2);
  assert.equal(detail.reviews[0].patient_id, null);
  const rev = await api(admin, 'GET', `/api/v5/insights/review/${a.body.id}`);
  assert.equal(rev.body.qc_user_email, qc.email);
  assert.equal(rev.body.audit_events[0].action, 'saved');
  assert.equal((await api(admin, 'GET', `/api/v5/insights/review/${a.body.id}/comparison`)).status, 404);
  assert.equal((await api(admin, 'GET', '/api/v5/insights/review/nope')).status, 404);

  const platform = (await api(admin, 'GET', '/api/v5/insights/clickhouse/kpis')).body;
  assert.equal(platform.qc_today, null);
  assert.deepEqual((await api(admin, 'GET', '/api/v5/insights/clickhouse/leaderboard?days=7&limit=30')).body.items, []);
  const team = (await api(admin, 'GET', '/api/v5/insights/impact/team')).body;
  assert.equal(team.minutes_saved_per_report, null);
  assert.equal(team.unmatched_count, team.total_quorix_reviews);
  for (const path of ['/quorix/adoption', '/quorix/change-types', '/fidelity', '/impact/per-user',
    `/impact/trend/${encodeURIComponent(qc.email)}?weeks_back=13`, '/clickhouse/hourly?days=1']) {
    assert.equal((await api(admin, 'GET', `/api/v5/insights${path}`)).status, 200, path);
  }
});

const DAY = 86_400_000;

test('QC stats: the change-type mix counts the last 30 days only', async () => {
  const qc = await newUser({ role: 'qc_reviewer' });
  const saved = [
    ['laterality', 31 * DAY],
    ['omission', 30 * DAY + 60_000],
    ['wording', 29 * DAY],
    ['wording', 0],
    ['laterality', 2 * DAY],
  ];
  for (const [change_type, age] of saved) {
    const res = await api(qc, 'POST', '/api/v5/qc-review/save', review({ change_type }));
    assert.equal(res.status, 201);
    if (age) backdate('qc_reviews', res.body.id, new Date(Date.now() - age).toISOString());
  }
  const stats = (await api(qc, 'GET', '/api/v5/qc-review/stats')).body;
  assert.deepEqual(stats, { total: 5, this_week: 2, passed: 5, by_change_type: { wording: 2, laterality: 1 } });
});

test('insights adoption: each week is the UTC instant its Monday begins in IST', async () => {
  const admin = await newUser({ role: 'admin' });
  const qc = await newUser({ role: 'qc_reviewer' });
  // A random week of 2001-2019 keeps the figures this test's own on a shared database.
  // 2001-01-01 was a Monday; its midnight in IST (UTC+5:30) is 18:30 UTC the evening before.
  const monday = Date.parse('2000-12-31T18:30:00.000Z') + Math.floor(Math.random() * 900) * 7 * DAY;
  const times = [
    monday + 2 * 3_600_000, // Monday 02:00 IST, still Sunday in UTC
    monday + 2 * DAY + 3_600_000, // Wednesday
    monday + 7 * DAY - 60_000, // Sunday 23:59 IST closes the week
    monday - 60_000, // Sunday 23:59 IST of the week before
  ];
  for (const when of times) {
    const res = await api(qc, 'POST', '/api/v5/qc-review/save', review());
    backdate('qc_reviews', res.body.id, new Date(when).toISOString());
  }
  const items = (await api(admin, 'GET', '/api/v5/insights/quorix/adoption')).body.items;
  for (const item of items) assert.match(item.week, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  const week = (ms) => items.find((i) => i.week === new Date(ms).toISOString());
  assert.deepEqual(week(monday), { week: new Date(monday).toISOString(), distinct_users: 1, reviews: 3 });
  assert.deepEqual(week(monday - 7 * DAY), { week: new Date(monday - 7 * DAY).toISOString(), distinct_users: 1, reviews: 1 });
});
