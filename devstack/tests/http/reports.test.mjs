import { test } from 'node:test';
import assert from 'node:assert/strict';
import { api, newUser, makeReport } from './helpers.mjs';

test('reports: create, list newest first with paging, get, update, versions, delete', async () => {
  const u = await newUser();
  const ids = [];
  for (let i = 1; i <= 3; i++) ids.push((await makeReport(u, `FINDINGS\nReport ${i}.`, { title: `R${i}`, age: 40 + i, gender: 'F' })).report_id);

  const page1 = await api(u, 'GET', '/api/v2/reports?page=1&page_size=2');
  assert.equal(page1.status, 200);
  assert.deepEqual(page1.body.reports.map((r) => r.report_id), [ids[2], ids[1]]);
  assert.deepEqual(page1.body.pagination, { page: 1, page_size: 2, total: 3, total_pages: 2, has_next: true, has_prev: false });
  const page2 = await api(u, 'GET', '/api/v2/reports?page=2&page_size=2');
  assert.deepEqual(page2.body.reports.map((r) => r.report_id), [ids[0]]);
  assert.equal(page2.body.pagination.has_next, false);
  const beyond = await api(u, 'GET', '/api/v2/reports?page=9&page_size=2');
  assert.deepEqual(beyond.body.reports, []);

  const id = ids[0];
  const got = await api(u, 'GET', `/api/v2/reports/${id}`);
  assert.equal(got.body.age, 41);
  assert.equal(got.body.latest_version.version_number, 1);

  const updated = await api(u, 'PUT', `/api/v2/reports/${id}`, { restructure_report: 'FINDINGS\nEdited.' });
  assert.equal(updated.status, 200);
  assert.equal(updated.body.latest_version.restructure_report, 'FINDINGS\nEdited.');
  assert.equal(updated.body.latest_version.version_number, 1, 'saving overwrites the current version');

  const v2 = await api(u, 'POST', `/api/v2/reports/${id}/versions`, { restructure_report: 'FINDINGS\nSecond.', version_label: 'Final' });
  assert.equal(v2.status, 201);
  assert.equal(v2.body.version_number, 2);
  assert.equal(v2.body.version_label, 'Final');
  for (let i = 0; i < 5; i++) await api(u, 'POST', `/api/v2/reports/${id}/versions`, { restructure_report: `v${i + 3}` });
  const versions = await api(u, 'GET', `/api/v2/reports/${id}/versions`);
  assert.equal(versions.body.versions.length, 5, 'limit defaults to 5');
  assert.equal(versions.body.total_versions, 7);
  assert.equal(versions.body.versions[0].version_number, 7);
  const two = await api(u, 'GET', `/api/v2/reports/${id}/versions?limit=2`);
  assert.deepEqual(two.body.versions.map((v) => v.version_number), [7, 6]);

  const del = await api(u, 'DELETE', `/api/v2/reports/${id}`);
  assert.equal(del.status, 204);
  assert.equal(del.body, null);
  assert.equal((await api(u, 'GET', `/api/v2/reports/${id}`)).status, 404);
  assert.equal((await api(u, 'GET', `/api/v2/reports/${id}/versions`)).status, 404);
});

test('reports: bad input answers 4xx with a detail', async () => {
  const u = await newUser();
  const r = await makeReport(u, 'FINDINGS\nx');
  const cases = [
    ['GET', '/api/v2/reports?page=0', undefined, 422, /page/],
    ['GET', '/api/v2/reports?page_size=1000', undefined, 422, /page_size/],
    ['GET', '/api/v2/reports?page=abc', undefined, 422, /page/],
    ['GET', `/api/v2/reports/${r.report_id}/versions?limit=0`, undefined, 422, /limit/],
    ['POST', '/api/v2/reports', { restructure_report: 5 }, 422, /restructure_report/],
    ['POST', '/api/v2/reports', { age: 'old' }, 422, /age/],
    ['POST', '/api/v2/reports', { template_id: 999999 }, 422, /Template/],
    ['PUT', `/api/v2/reports/${r.report_id}`, '{oops', 400, /JSON/],
    ['POST', `/api/v2/reports/${r.report_id}/versions`, {}, 422, /restructure_report/],
    ['POST', '/api/v2/reports', { restructure_report: 'x'.repeat(1_100_000) }, 413, /larger/],
  ];
  for (const [method, path, body, status, detail] of cases) {
    const res = await api(u, method, path, body);
    assert.equal(res.status, status, `${method} ${path}`);
    assert.match(res.body.detail, detail, `${method} ${path}`);
  }
});

test('isolation: another user gets 404 for my report and sees none of mine', async () => {
  const owner = await newUser();
  const other = await newUser();
  const r = await makeReport(owner, 'FINDINGS\nprivate');
  for (const [method, path, body] of [
    ['GET', `/api/v2/reports/${r.report_id}`],
    ['PUT', `/api/v2/reports/${r.report_id}`, { restructure_report: 'hijack' }],
    ['DELETE', `/api/v2/reports/${r.report_id}`],
    ['GET', `/api/v2/reports/${r.report_id}/versions`],
    ['POST', `/api/v2/reports/${r.report_id}/versions`, { restructure_report: 'x' }],
    ['POST', '/api/v3/validator/validate-report', { report_id: r.report_id }],
  ]) {
    assert.equal((await api(other, method, path, body)).status, 404, `${method} ${path}`);
  }
  assert.equal((await api(other, 'GET', '/api/v2/reports')).body.pagination.total, 0);
  const mine = await api(owner, 'GET', `/api/v2/reports/${r.report_id}`);
  assert.equal(mine.body.latest_version.restructure_report, 'FINDINGS\nprivate');
});

test('validator: agents over the stored text, prefer_cached answers the last result', async () => {
  const u = await newUser();
  const r = await makeReport(u, 'FINDINGS\nLarge right pneumothorax. No pleural effusion.\n\nIMPRESSION\nNo pneumothorax.');
  const res = await api(u, 'POST', '/api/v3/validator/validate-report', { report_id: r.report_id });
  assert.equal(res.status, 200);
  const byAgent = Object.fromEntries(res.body.agent_outputs.map((o) => [o.agent_name, o.results]));
  assert.equal(byAgent.clash_agent.length, 1);
  assert.equal(byAgent.critical_agent[0]['Critical Finding'], 'Pneumothorax');
  assert.ok(byAgent.action_plan[0]['Action 1']);

  await api(u, 'PUT', `/api/v2/reports/${r.report_id}`, { restructure_report: 'FINDINGS\nThe lungs and pleura are normal.\n\nIMPRESSION\nNormal.' });
  const cached = await api(u, 'POST', '/api/v3/validator/validate-report', { report_id: r.report_id, prefer_cached: true });
  assert.deepEqual(cached.body.agent_outputs, res.body.agent_outputs);
  const fresh = await api(u, 'POST', '/api/v3/validator/validate-report', { report_id: r.report_id });
  assert.ok(fresh.body.agent_outputs.every((o) => o.results.length === 0), JSON.stringify(fresh.body));

  assert.equal((await api(u, 'POST', '/api/v3/validator/validate-report', { report_id: 'x' })).status, 422);
  assert.equal((await api(u, 'POST', '/api/v3/validator/validate-report', { report_id: 1, prefer_cached: 'yes' })).status, 422);
});

test('regenerate-report edits section by section, and rebuilds in the template what it cannot edit', async () => {
  const u = await newUser();
  const tmpl = (await api(u, 'GET', '/api/v2/templates/system?search=X-Ray%20Chest%20PA')).body.templates[0];
  const r = await makeReport(u, 'FINDINGS\nThe lungs are clear. Mild cardiomegaly.\n\nIMPRESSION\nMild cardiomegaly.');
  const res = await api(u, 'POST', '/api/v2/report-regeneration/regenerate-report',
    { user_input: 'replace mild with moderate', report_id: r.report_id, user_id: u.uid, template_id: tmpl.id });
  assert.equal(res.status, 200);
  assert.equal(res.body.execution_path, 'surgical');
  assert.equal(res.body.restructure_report,
    'FINDINGS:\nThe lungs are clear. Moderate cardiomegaly.\n\nIMPRESSION:\nModerate cardiomegaly.');
  const versions = await api(u, 'GET', `/api/v2/reports/${r.report_id}/versions`);
  assert.equal(versions.body.versions[0].restructure_report, res.body.restructure_report);
  assert.equal(versions.body.versions[0].version_label, 'Regenerated');

  const rebuilt = await api(u, 'POST', '/api/v2/report-regeneration/regenerate-report',
    { user_input: 'make it better', report_id: r.report_id, user_id: u.uid, template_id: tmpl.id });
  assert.equal(rebuilt.status, 200, 'an instruction it cannot apply is a rebuild, never a 422');
  assert.equal(rebuilt.body.execution_path, 'full_rebuild');
  assert.match(rebuilt.body.restructure_report,
    /^HISTORY:\nNot provided\.\n\nTECHNIQUE:\nSingle PA view in full inspiration\.\n\nFINDINGS:\nThe lungs are clear\.\nModerate cardiomegaly\./);
  assert.match(rebuilt.body.restructure_report, /IMPRESSION:\n1\. Moderate cardiomegaly\./);
  assert.equal(rebuilt.body.version.template_id, tmpl.id);
  assert.equal(rebuilt.body.version.version_number, 3);
});

test('dashboard stats are computed from my reports', async () => {
  const u = await newUser();
  const empty = await api(u, 'GET', '/api/v2/dashboard/stats');
  assert.equal(empty.body.totalReports, 0);
  assert.equal(empty.body.weekOverWeekPct, null, 'no previous week: null, not 0');
  assert.deepEqual(empty.body.dailyReportCounts, [0, 0, 0, 0, 0, 0, 0]);

  const ct = (await api(u, 'GET', '/api/v2/templates/system?search=CT%20Brain%20Plain')).body.templates[0];
  await makeReport(u, 'FINDINGS\nx', { template_id: ct.id });
  await makeReport(u, 'FINDINGS\ny', { template_id: ct.id });
  await makeReport(u, 'FINDINGS\nz');
  const r = await makeReport(u, 'FINDINGS\nThe lungs are clear.\n');
  await api(u, 'POST', '/api/v3/validator/validate-report', { report_id: r.report_id });
  const stats = (await api(u, 'GET', '/api/v2/dashboard/stats')).body;
  assert.equal(stats.totalReports, 4);
  assert.equal(stats.reportsThisWeek, 4);
  assert.equal(stats.dailyReportCounts[6], 4);
  assert.deepEqual(stats.modalityMix, [{ modality: 'CT', count: 2 }]);
  assert.equal(stats.totalObviousFindings, 2, 'impression and pleura missing');
  assert.equal(stats.recentReports.length, 4);
});
