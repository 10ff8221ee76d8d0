import { test } from 'node:test';
import assert from 'node:assert/strict';
import { api, newUser, unsignedToken, PROJECT, BACKEND } from './helpers.mjs';

test('health needs no token', async () => {
  const res = await fetch(`${BACKEND}/health`);
  assert.equal(res.status, 200);
  assert.equal((await res.json()).status, 'ok');
});

test('401 for missing, malformed, expired and foreign tokens, each with a detail', async () => {
  const now = Math.floor(Date.now() / 1000);
  const claims = { iss: `https://securetoken.google.com/${PROJECT}`, aud: PROJECT, sub: 'someone', iat: now - 60, exp: now + 600 };
  const cases = [
    ['missing', undefined, /Missing Authorization/],
    ['malformed', 'not-a-jwt', /Malformed/],
    ['expired', unsignedToken({ ...claims, iat: now - 7200, exp: now - 3600 }), /expired/],
    ['wrong audience', unsignedToken({ ...claims, aud: 'another-project' }), /audience/],
    ['wrong issuer', unsignedToken({ ...claims, iss: 'https://securetoken.google.com/x' }), /issuer/],
  ];
  for (const [name, token, detail] of cases) {
    const res = await api(token ? { token } : null, 'GET', '/api/v2/auth/me');
    assert.equal(res.status, 401, name);
    assert.match(res.body.detail, detail, name);
  }
});

test('login registers the account and answers the user; me and profile follow', async () => {
  const u = await newUser();
  assert.equal(u.user.firebase_uid, u.uid);
  assert.equal(u.user.email, u.email);
  assert.equal(u.user.role, 'radiologist');
  assert.ok(u.user.created_at.endsWith('Z'));

  const me = await api(u, 'GET', '/api/v2/auth/me');
  assert.equal(me.status, 200);
  assert.equal(me.body.firebase_uid, u.uid);

  const first = await api(u, 'PUT', '/api/v2/auth/profile', {
    name: 'Dr Asha Rao', region: 'IN', report_detail_level: 'enhanced',
    onboarding: { max_cases_per_day: 40, report_prefs: { impression: 'concise' } },
  });
  assert.equal(first.status, 200);
  assert.equal(first.body.name, 'Dr Asha Rao');
  assert.equal(first.body.preferences.report_detail_level, 'enhanced');
  // A later partial update keeps what it does not mention.
  const second = await api(u, 'PUT', '/api/v2/auth/profile', { onboarding: { avg_minutes_per_report: 6 } });
  assert.deepEqual(second.body.preferences.onboarding,
    { max_cases_per_day: 40, report_prefs: { impression: 'concise' }, avg_minutes_per_report: 6 });
  assert.equal(second.body.region, 'IN');
});

test('profile: the copy settings are merged into preferences.safe_copy; null removes them', async () => {
  const u = await newUser();
  const profiles = [{ name: 'Plain text', kind: 'plain', line_endings: 'crlf' }];
  const first = await api(u, 'PUT', '/api/v2/auth/profile', { safe_copy: { paste_profiles: profiles, active_paste_profile: 'Plain text' } });
  assert.equal(first.status, 200);
  assert.deepEqual(first.body.preferences.safe_copy, { paste_profiles: profiles, active_paste_profile: 'Plain text' });
  // A later partial update keeps what it does not mention, and leaves the other preferences alone.
  await api(u, 'PUT', '/api/v2/auth/profile', { onboarding: { max_cases_per_day: 12 } });
  const second = await api(u, 'PUT', '/api/v2/auth/profile', { safe_copy: { meaning_guard: false } });
  assert.deepEqual(second.body.preferences.safe_copy, { paste_profiles: profiles, active_paste_profile: 'Plain text', meaning_guard: false });
  assert.deepEqual(second.body.preferences.onboarding, { max_cases_per_day: 12 });
  assert.deepEqual((await api(u, 'GET', '/api/v2/auth/me')).body.preferences.safe_copy, second.body.preferences.safe_copy);
  const removed = await api(u, 'PUT', '/api/v2/auth/profile', { safe_copy: null });
  assert.equal(removed.body.preferences.safe_copy, undefined);
  assert.deepEqual(removed.body.preferences.onboarding, { max_cases_per_day: 12 });
});

test('profile rejects bad input without changing anything', async () => {
  const u = await newUser();
  const cases = [
    ['{"name": ', 400, /not valid JSON/],
    [{ region: 'MARS' }, 422, /region/],
    [{ name: 42 }, 422, /name/],
    [{ email: 'x@y.z' }, 422, /email/],
    [{ onboarding: 'yes' }, 422, /onboarding/],
    [{ safe_copy: [1] }, 422, /safe_copy/],
    [[1, 2], 422, /object/],
  ];
  for (const [body, status, detail] of cases) {
    const res = await api(u, 'PUT', '/api/v2/auth/profile', body);
    assert.equal(res.status, status, JSON.stringify(body));
    assert.match(res.body.detail, detail);
  }
  // A valid field next to an invalid one is not half-written.
  await api(u, 'PUT', '/api/v2/auth/profile', { name: 'Kept Name', region: 'XX' });
  assert.notEqual((await api(u, 'GET', '/api/v2/auth/me')).body.name, 'Kept Name');
});

test('profile: a blank name is stored as empty; other fields still apply', async () => {
  const u = await newUser();
  assert.notEqual(u.user.name, '');
  for (const name of ['', '   ']) {
    const res = await api(u, 'PUT', '/api/v2/auth/profile', { name, specialization: '', region: 'EU' });
    assert.equal(res.status, 200, JSON.stringify(name));
    assert.equal(res.body.name, '');
    assert.equal(res.body.region, 'EU');
  }
  assert.equal((await api(u, 'GET', '/api/v2/auth/me')).body.name, '');
});

test('login with a bad id_token is 401', async () => {
  const res = await api(null, 'POST', '/api/v2/auth/login', { id_token: 'x.y.z' });
  assert.equal(res.status, 401);
});

test('CORS: allowed origins get headers and preflight; others do not', async () => {
  const pre = await fetch(`${BACKEND}/api/v2/reports`, {
    method: 'OPTIONS',
    headers: { Origin: 'http://localhost:5173', 'Access-Control-Request-Method': 'PUT',
      'Access-Control-Request-Headers': 'authorization,content-type' },
  });
  assert.equal(pre.status, 204);
  assert.equal(pre.headers.get('access-control-allow-origin'), 'http://localhost:5173');
  assert.match(pre.headers.get('access-control-allow-headers'), /Authorization/);
  assert.match(pre.headers.get('access-control-allow-methods'), /PATCH/);
  const denied = await fetch(`${BACKEND}/health`, { headers: { Origin: 'http://evil.example' } });
  assert.equal(denied.headers.get('access-control-allow-origin'), null);
  const deniedPre = await fetch(`${BACKEND}/health`, { method: 'OPTIONS', headers: { Origin: 'http://evil.example' } });
  assert.equal(deniedPre.status, 403);
});

test('unknown paths and methods answer JSON errors', async () => {
  const u = await newUser();
  const missing = await api(u, 'GET', '/api/v2/nothing-here');
  assert.equal(missing.status, 404);
  assert.ok(missing.body.detail);
  const method = await api(u, 'PATCH', '/api/v2/reports');
  assert.equal(method.status, 405);
  assert.match(method.body.detail, /allowed/);
});
