// Run twice around a devstack restart: QF_PERSIST_PHASE=write, then QF_PERSIST_PHASE=check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { api, newUser, makeReport, signIn } from './helpers.mjs';

const phase = process.env.QF_PERSIST_PHASE;
const stateFile = process.env.QF_PERSIST_STATE;

test(`account and data survive a restart (${phase})`, async () => {
  assert.ok(stateFile, 'QF_PERSIST_STATE must name a file');
  if (phase === 'write') {
    const u = await newUser();
    await api(u, 'PUT', '/api/v2/auth/profile', { name: 'Dr Persistent' });
    const r = await makeReport(u, 'FINDINGS\nKept across restarts.');
    writeFileSync(stateFile, JSON.stringify({ email: u.email, password: u.password, uid: u.uid, reportId: r.report_id }));
    return;
  }
  assert.equal(phase, 'check');
  const state = JSON.parse(readFileSync(stateFile, 'utf8'));
  // Signing in again proves the emulator's accounts were exported and imported.
  const session = await signIn(state.email, state.password);
  assert.equal(session.uid, state.uid);
  const me = await api(session, 'GET', '/api/v2/auth/me');
  assert.equal(me.body.name, 'Dr Persistent');
  const report = await api(session, 'GET', `/api/v2/reports/${state.reportId}`);
  assert.equal(report.status, 200);
  assert.equal(report.body.latest_version.restructure_report, 'FINDINGS\nKept across restarts.');
});
