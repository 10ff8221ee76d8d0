import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { COLLECTOR } from './helpers.mjs';

async function post(path, body) {
  const res = await fetch(`${COLLECTOR}${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: typeof body === 'string' ? body : JSON.stringify(body) });
  return { status: res.status, body: await res.json() };
}
const readBack = async (q) => (await (await fetch(`${COLLECTOR}/api/v1/events?${q}`)).json()).events;

const event = (session, overrides = {}) => ({
  user_id: 'uid-1', report_id: 7, session_id: session, study_type: 'CT Brain', event_type: 'report_saved',
  phase: 'session', payload: { report_id: 7, is_new_version: false }, timestamp: new Date().toISOString(),
  pipeline_version: 'v3', ...overrides,
});

test('batch, single and edit posts are stored and read back, without a token', async () => {
  const session = randomUUID();
  const batch = await post('/api/v1/events/batch', { events: [event(session), event(session, { event_type: 'report_copied', report_id: null })] });
  assert.deepEqual(batch, { status: 200, body: { accepted: 2 } });
  const single = await post('/api/v1/events', { user_id: 'uid-1', report_id: 7, session_id: session, event_type: 'report_edited', phase: 'regeneration', payload: { edit_source: 'surgical', sections_changed: ['FINDINGS'] }, pipeline_version: 'v3' });
  assert.equal(single.status, 200);
  const events = await readBack(`session_id=${session}`);
  assert.deepEqual(events.map((e) => e.event_type), ['report_edited', 'report_copied', 'report_saved']);
  assert.equal(events[1].report_id, null);
  assert.deepEqual(events[0].payload.sections_changed, ['FINDINGS']);

  const edit = await post('/api/v1/events/edit', { report_id: 7, user_id: '', session_id: session, study_type: null, previous_text: 'a', current_text: 'b', edit_source: 'manual' });
  assert.equal(edit.status, 200);
  const edits = (await (await fetch(`${COLLECTOR}/api/v1/events/edits?limit=5`)).json()).edits;
  assert.ok(edits.some((e) => e.session_id === session && e.current_text === 'b'));
});

test('wrong shapes are refused whole, with a detail naming the field', async () => {
  const session = randomUUID();
  const cases = [
    ['/api/v1/events/batch', '{"events": [', 400, /JSON/],
    ['/api/v1/events/batch', { events: 'many' }, 422, /events/],
    ['/api/v1/events/batch', { events: [event(session), event(session, { report_id: '7' })] }, 422, /events\[1\].*report_id/],
    ['/api/v1/events/batch', { events: [event(session, { payload: [] })] }, 422, /payload/],
    ['/api/v1/events/batch', { events: [event(session, { timestamp: 'yesterday' })] }, 422, /timestamp/],
    ['/api/v1/events', { user_id: 'u', session_id: session, phase: 'x', payload: {}, pipeline_version: 'v3', report_id: null }, 422, /event_type/],
    ['/api/v1/events/edit', { report_id: 1, user_id: 'u', session_id: session, previous_text: 'a', edit_source: 'manual' }, 422, /current_text/],
  ];
  for (const [path, body, status, detail] of cases) {
    const res = await post(path, body);
    assert.equal(res.status, status, `${path} ${JSON.stringify(body).slice(0, 60)}`);
    assert.match(res.body.detail, detail);
  }
  assert.deepEqual(await readBack(`session_id=${session}`), [], 'nothing from a refused batch is stored');
});
