// The report pipelines as event streams, read line by line through a real HTTP client.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BACKEND, api, newUser, makeReport } from './helpers.mjs';

// Posts and reads the "data: " lines as they arrive; `stopAfter` aborts after that many events.
async function stream(session, path, body, { headers = {}, stopAfter } = {}) {
  const controller = new AbortController();
  const res = await fetch(`${BACKEND}${path}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'text/event-stream',
      Authorization: `Bearer ${session.token}`, ...headers },
    body: JSON.stringify(body),
    signal: controller.signal,
  });
  if (!res.ok) return { status: res.status, body: await res.json(), events: [] };
  assert.match(res.headers.get('content-type'), /^text\/event-stream/);
  const events = [];
  const decoder = new TextDecoder();
  let buffer = '';
  try {
    for await (const chunk of res.body) {
      buffer += decoder.decode(chunk, { stream: true });
      let nl;
      while ((nl = buffer.indexOf('\n')) >= 0) {
        const line = buffer.slice(0, nl).trim();
        buffer = buffer.slice(nl + 1);
        if (line.startsWith('data: ')) events.push(JSON.parse(line.slice(6)));
      }
      if (stopAfter !== undefined && events.length >= stopAfter) {
        controller.abort();
        break;
      }
    }
  } catch (e) {
    if (e.name !== 'AbortError') throw e;
  }
  return { status: res.status, events };
}

const kinds = (events) => events.map((e) => (e.event === 'node_complete' ? `node:${e.node}` : e.event));
const node = (events, name) => events.find((e) => e.event === 'node_complete' && e.node === name)?.data;

const GEN = '/api/v3/report-generation';
const COMPLETE = '55 year old male. CT abdomen and pelvis with contrast. History of right flank pain. ' +
  'Liver is enlarged measuring 17 cm. No focal liver lesion. Left kidney shows a 6 mm calculus. ' +
  'Spleen is normal. No free fluid.';

test('generation: a complete dictation streams every step in order and stores the report', async () => {
  const u = await newUser();
  const { status, events } = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: COMPLETE, report_id: 0, user_id: u.uid });
  assert.equal(status, 200);
  const lines = events.filter((e) => e.event === 'observation_line').length;
  assert.deepEqual(kinds(events), ['report_id', 'node:routing', 'node:extractor', 'node:select_template',
    'node:macro_match', 'report_shell', ...Array(lines).fill('observation_line'), 'observations_done',
    'impression_advice', 'node:format_and_store', 'done']);
  const id = events[0].data.report_id;
  assert.ok(Number.isInteger(id) && id > 0);
  assert.deepEqual(node(events, 'extractor').patient_metadata, { age: 55, gender: 'male' });
  assert.equal(node(events, 'extractor').template.mod_study_name, 'CT Abdomen Pelvis Contrast');
  const chosen = node(events, 'select_template').template;
  assert.equal(chosen.name, 'CT Abdomen and Pelvis Contrast');
  assert.ok(chosen.selector_confidence >= 0.75 && chosen.selector_confidence <= 1);
  const obs = events.filter((e) => e.event === 'observation_line').map((e) => e.data.content);
  assert.ok(obs.includes('Left kidney shows a 6 mm calculus.'), obs.join('|'));
  assert.ok(obs.includes('No free fluid.'));
  const text = node(events, 'format_and_store').restructure_report;
  assert.match(text, /^CLINICAL INDICATION:\nHistory of right flank pain\./);
  assert.match(text, /IMPRESSION:\n1\. Liver enlargement measuring 17 cm\.\n2\. Left kidney calculus measuring 6 mm\./);
  assert.match(text, /ADVICE:\n.*Urology consultation is advised\./);
  assert.ok(!/IMPRESSION:[^]*free fluid/i.test(text), 'normal statements stay out of the impression');
  assert.deepEqual(events.at(-1), { event: 'done', data: { report_id: id } });
  const stored = await api(u, 'GET', `/api/v2/reports/${id}`);
  assert.equal(stored.body.latest_version.restructure_report, text);
  assert.equal(stored.body.latest_version.template_id, chosen.id);
  assert.deepEqual(stored.body.latest_version.diagnosis_tags, ['liver enlargement', 'left kidney calculus']);
  assert.equal(stored.body.gender, 'M');
  assert.equal(stored.body.age, 55);
});

test('generation: missing gender or study ends with a question, and the resume continues the same report', async () => {
  const u = await newUser();
  const cases = [
    ['CT abdomen. Liver is normal. Left kidney shows a 6 mm calculus.', ['gender'], 'CT Abdomen Pelvis Contrast'],
    ['Female patient. Liver is normal. Gallbladder shows sludge.', ['study_name'], 'not mentioned'],
    ['Liver is normal.', ['gender', 'study_name'], 'not mentioned'],
  ];
  for (const [transcript, missing, study] of cases) {
    const first = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: transcript, report_id: 0, user_id: u.uid });
    assert.deepEqual(kinds(first.events), ['report_id', 'node:routing', 'node:extractor', 'interrupt'], transcript);
    const id = first.events[0].data.report_id;
    assert.equal(node(first.events, 'extractor').template.mod_study_name, study);
    if (missing.includes('gender')) assert.equal(node(first.events, 'extractor').patient_metadata.gender, '*');
    assert.equal(node(first.events, 'extractor').patient_metadata.age, 0);
    const interrupt = first.events.at(-1).data;
    assert.equal(interrupt.report_id, id);
    assert.deepEqual(interrupt.interrupt_data.missing_fields, missing);
    assert.equal(interrupt.interrupt_data.current_transcript, transcript);
    assert.equal((await api(u, 'GET', `/api/v2/reports/${id}`)).body.latest_version, null, 'nothing written yet');

    const updated = `Patient is female. Study: USG Abdomen. ${transcript}`;
    const resumed = await stream(u, `${GEN}/resume-age-gender-study-stream`, { report_id: id, updated_transcript: updated });
    assert.equal(resumed.events[0].data.report_id, id);
    assert.equal(resumed.events.at(-1).event, 'done');
    assert.equal(node(resumed.events, 'extractor').patient_metadata.gender, 'female');
    assert.equal(node(resumed.events, 'select_template').template.name, 'USG Whole Abdomen');
    const stored = await api(u, 'GET', `/api/v2/reports/${id}`);
    assert.equal(stored.body.transcript, updated);
    assert.equal(stored.body.latest_version.version_number, 1);
  }
});

test('generation: an unclear template asks the user; the answer picks, writes or skips the template', async () => {
  const transcript = '60 year old woman. MRI brain. Small vessel ischaemic change in the white matter. Ventricles are normal.';
  const answers = [
    [null, 'hitl_template', (t) => assert.equal(t.name, 'MRI Brain Stroke Protocol'), /CLINICAL INDICATION:[^]*PROTOCOL:\nDWI, ADC/],
    [-1, 'template_gen', (t) => assert.equal(t.name, 'MRI Brain (generated)'), /TECHNIQUE:\nStandard MRI Brain protocol\./],
    [0, 'hitl_template', (t) => assert.equal(t.id, 0), /^CLINICAL INDICATION:/],
  ];
  for (const [choice, nodeName, checkTemplate, layout] of answers) {
    // A fresh user each time: a template written for the study would settle the next question.
    const u = await newUser();
    const first = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: transcript, report_id: 0, user_id: u.uid });
    assert.equal(first.events.at(-1).event, 'interrupt');
    const question = first.events.at(-1).data.interrupt_data;
    assert.equal(question.type, 'template_selection_input');
    assert.equal(question.study_name, 'MRI Brain');
    assert.ok(question.selector_confidence < 0.75);
    assert.match(question.selector_reasoning, /equally well/);
    assert.match(question.message, /MRI Brain/);
    assert.deepEqual(question.filtered_templates.map((t) => t.name).sort(), ['MRI Brain Plain', 'MRI Brain Stroke Protocol']);
    const id = first.events[0].data.report_id;
    const selected = choice ?? question.filtered_templates.find((t) => t.name === 'MRI Brain Stroke Protocol').id;
    const resumed = await stream(u, `${GEN}/resume-template-selection-stream`, { report_id: id, selected_template_id: selected });
    assert.equal(resumed.events.at(-1).event, 'done', JSON.stringify(resumed.events.at(-1)));
    const tmpl = node(resumed.events, nodeName).template;
    checkTemplate(tmpl);
    const text = node(resumed.events, 'format_and_store').restructure_report;
    assert.match(text, layout);
    // The user's macro for the pathology is used for its finding.
    assert.match(text, /small vessel/i);
    const stored = await api(u, 'GET', `/api/v2/reports/${id}`);
    assert.equal(stored.body.latest_version.restructure_report, text);
    assert.equal(stored.body.latest_version.template_id, tmpl.id || null);
    if (choice === -1) {
      const again = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: transcript, report_id: 0, user_id: u.uid });
      assert.equal(node(again.events, 'select_template').template.id, tmpl.id, 'the written template is the user\'s own');
    }
  }
});

test('generation: a resumed stream can itself end with the template question', async () => {
  const u = await newUser();
  const transcript = 'MRI brain. Ventricles are normal.';
  const first = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: transcript, report_id: 0, user_id: u.uid });
  assert.deepEqual(first.events.at(-1).data.interrupt_data.missing_fields, ['gender']);
  const id = first.events[0].data.report_id;
  const resumed = await stream(u, `${GEN}/resume-age-gender-study-stream`,
    { report_id: id, updated_transcript: `Patient is male. Study: MRI Brain. ${transcript}` });
  assert.deepEqual(kinds(resumed.events), ['report_id', 'node:routing', 'node:extractor', 'interrupt']);
  assert.equal(resumed.events.at(-1).data.report_id, id);
  assert.equal(resumed.events.at(-1).data.interrupt_data.type, 'template_selection_input');
});

test('generation: writing preferences change the wording', async () => {
  const u = await newUser();
  const put = await api(u, 'PUT', '/api/v2/auth/profile', {
    report_detail_level: 'enhanced',
    onboarding: { report_prefs: { impression: 'concise', normals: 'exhaustive', advice: 'omit' } },
  });
  assert.equal(put.status, 200, JSON.stringify(put.body));
  const { events } = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: COMPLETE, report_id: 0, user_id: u.uid });
  const text = node(events, 'format_and_store').restructure_report;
  assert.match(text, /IMPRESSION:\nLiver enlargement; left kidney calculus\.\nOverall, the most significant finding is liver enlargement/);
  assert.ok(!/ADVICE/.test(text));
  assert.match(text, /Gallbladder is normal\./, 'exhaustive normals name the unmentioned organs');
  assert.match(text, /Pancreas is normal\./, 'a singular organ whose name ends in s');
  const obs = events.filter((e) => e.event === 'observation_line').map((e) => e.data.content);
  assert.equal(obs[0], 'Liver is enlarged measuring 17 cm.', 'abnormal findings come first');
});

async function generated(u, transcript = COMPLETE) {
  const { events } = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: transcript, report_id: 0, user_id: u.uid });
  assert.equal(events.at(-1).event, 'done');
  return { id: events[0].data.report_id, text: node(events, 'format_and_store').restructure_report };
}

test('surgical regeneration edits the named sections and stores a new version', async () => {
  const u = await newUser();
  const { id } = await generated(u);
  const path = '/api/v3/report-regeneration/surgical-regenerate-stream';
  const { events } = await stream(u, path, { user_input: 'add mild small vessel change to impression', report_id: id, user_id: u.uid });
  assert.deepEqual(kinds(events), ['change_analysis', 'section_complete', 'node:format_and_store', 'done']);
  assert.equal(events[0].data.execution_path, 'surgical');
  assert.deepEqual(events[0].data.affected_sections, ['IMPRESSION']);
  assert.deepEqual(events[1].data, { section: 'IMPRESSION',
    content: '1. Liver enlargement measuring 17 cm.\n2. Left kidney calculus measuring 6 mm.\n3. Mild small vessel change.' });
  const stored = await api(u, 'GET', `/api/v2/reports/${id}`);
  assert.equal(stored.body.latest_version.version_number, 2);
  assert.equal(stored.body.latest_version.version_label, 'Regenerated');
  assert.equal(stored.body.latest_version.restructure_report, node(events, 'format_and_store').restructure_report);

  const unchanged = await stream(u, path, { user_input: 'remove the sentence about the pancreas', report_id: id, user_id: u.uid });
  assert.deepEqual(kinds(unchanged.events), ['change_analysis', 'done']);
  assert.equal(unchanged.events[0].data.execution_path, 'no_change');
  assert.equal((await api(u, 'GET', `/api/v2/reports/${id}`)).body.latest_version.version_number, 2);
});

test('surgical regeneration hands template changes, rewrites and unclear instructions to a full rebuild', async () => {
  const u = await newUser();
  const { id } = await generated(u);
  const path = '/api/v3/report-regeneration/surgical-regenerate-stream';
  const cases = [
    ['use the CT KUB template', ['change_analysis', 'done'], 'full_rebuild'],
    ['rewrite the whole report', ['change_analysis', 'done'], 'clean_report'],
    ['make it sound friendlier', ['change_analysis', 'full_rebuild_redirect', 'done'], 'surgical'],
    ['make the report shorter', ['change_analysis', 'full_rebuild_redirect', 'done'], 'surgical'],
  ];
  for (const [instruction, expected, execution] of cases) {
    const { events } = await stream(u, path, { user_input: instruction, report_id: id, user_id: u.uid });
    assert.deepEqual(kinds(events), expected, instruction);
    assert.equal(events[0].data.execution_path, execution, instruction);
  }
  assert.equal((await api(u, 'GET', `/api/v2/reports/${id}`)).body.latest_version.version_number, 1,
    'the stream that hands over stores nothing');
});

test('full regeneration streams the report in another template with its tags block', async () => {
  const u = await newUser();
  const { id } = await generated(u);
  const kub = (await api(u, 'GET', '/api/v2/templates/system?page_size=100')).body;
  const list = kub.templates ?? kub.items ?? kub;
  const template = list.find((t) => t.name === 'CT KUB');
  assert.ok(template, 'the seeded CT KUB template');
  const { events } = await stream(u, '/api/v3/report-regeneration/full-regenerate-stream',
    { report_id: id, user_id: u.uid, template_id: template.id ?? template.template_id });
  const tokens = events.filter((e) => e.event === 'token');
  assert.ok(tokens.length > 5);
  assert.ok(tokens.every((t) => t.data.node === 'generator' && typeof t.data.content === 'string'));
  assert.deepEqual(kinds(events), ['report_id', 'node:hitl_template', ...Array(tokens.length).fill('token'), 'node:format_and_store', 'done']);
  const streamed = tokens.map((t) => t.data.content).join('');
  const text = node(events, 'format_and_store').restructure_report;
  assert.equal(streamed, `${text}\n\nDIAGNOSTIC_TAGS: liver enlargement, left kidney calculus`);
  assert.ok(!/ADVICE/.test(text.split('IMPRESSION')[0]), 'the KUB layout: no advice before the impression');
  const stored = await api(u, 'GET', `/api/v2/reports/${id}`);
  assert.equal(stored.body.latest_version.version_number, 2);
  assert.equal(stored.body.latest_version.restructure_report, text);
  assert.equal(stored.body.latest_version.template_id, template.id ?? template.template_id);
});

test('a template stored as the editor\'s document lays out the rebuilt report in its sections', async () => {
  const u = await newUser();
  const { id } = await generated(u);
  const paste = await api(u, 'POST', '/api/v2/template-submissions/paste', { text: 'Liver and kidneys as seen.' });
  assert.equal(paste.status, 201);
  const templateId = paste.body.submissions[0].template_id;
  const { events } = await stream(u, '/api/v3/report-regeneration/full-regenerate-stream',
    { report_id: id, user_id: u.uid, template_id: templateId });
  assert.equal(events.at(-1).event, 'done');
  const text = node(events, 'format_and_store').restructure_report;
  const headers = text.split('\n').filter((line) => /^[A-Z ]+:$/.test(line));
  assert.deepEqual(headers, ['HISTORY:', 'PROTOCOL:', 'OBSERVATIONS:', 'IMPRESSION:', 'ADVICE:']);
});

test('the QC edit stream reports the touched sections and the edit result', async () => {
  const qc = await newUser({ role: 'qc_reviewer' });
  const source = 'FINDINGS:\nLeft kidney shows a 5 mm calculus. The spleen is normal.\n\nIMPRESSION:\nLeft renal calculus.';
  const path = '/api/v5/qc-review/edit-report-stream';
  const changed = await stream(qc, path, { patient_info: { organs: [] }, source_report: source, correction: 'change left to right in the kidney finding' });
  assert.deepEqual(kinds(changed.events), ['request_id', 'change_analysis', 'section_complete', 'section_complete', 'done']);
  const requestId = changed.events[0].data.request_id;
  assert.match(requestId, /^[0-9a-f-]{36}$/);
  // The laterality is corrected wherever the kidney is mentioned, the impression included.
  assert.deepEqual(changed.events[1].data.affected_sections, ['FINDINGS', 'IMPRESSION']);
  assert.deepEqual(changed.events.slice(2, 4).map((e) => e.data),
    [{ section: 'FINDINGS', content: 'Right kidney shows a 5 mm calculus. The spleen is normal.' },
      { section: 'IMPRESSION', content: 'Right renal calculus.' }]);
  const result = changed.events[4].data;
  assert.equal(result.request_id, requestId);
  assert.deepEqual(result.sections, [
    { name: 'FINDINGS', body: 'Right kidney shows a 5 mm calculus. The spleen is normal.', changed: true },
    { name: 'IMPRESSION', body: 'Right renal calculus.', changed: true },
  ]);
  assert.deepEqual(result.extras, { change_type: 'replace', execution_path: 'surgical', reason: changed.events[1].data.reasoning });
  assert.equal(result.escalated_to_full, false);
  assert.equal(typeof result.critic_passed, 'boolean');

  const none = await stream(qc, path, { source_report: source, correction: 'remove the sentence about the liver' });
  assert.deepEqual(kinds(none.events), ['request_id', 'change_analysis', 'done']);
  assert.ok(none.events[2].data.sections.every((s) => !s.changed));
  assert.equal(none.events[2].data.extras.execution_path, 'no_change');

  const broad = await stream(qc, path, { source_report: source, correction: 'rewrite the whole report' });
  assert.equal(broad.events.at(-1).data.escalated_to_full, true);

  const radiologist = await newUser();
  assert.equal((await stream(radiologist, path, { source_report: source, correction: 'x' })).status, 403);
});

test('a stream that fails midway ends with an error event and stores nothing', async () => {
  const u = await newUser();
  const { events } = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: COMPLETE, report_id: 0, user_id: u.uid },
    { headers: { 'X-QF-Fail-After': '6' } });
  assert.equal(events.length, 7);
  assert.equal(events.at(-1).event, 'error');
  assert.match(events.at(-1).message, /failed/);
  const stored = await api(u, 'GET', `/api/v2/reports/${events[0].data.report_id}`);
  assert.equal(stored.body.latest_version, null);
});

test('a client that disconnects stops the pipeline before anything is stored', async () => {
  const u = await newUser();
  const paced = { 'X-QF-Event-Delay-Ms': '150' };
  const cut = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: COMPLETE, report_id: 0, user_id: u.uid },
    { headers: paced, stopAfter: 2 });
  const cutId = cut.events[0].data.report_id;
  // A second identical stream started later runs to its end: had the first one not stopped,
  // its version would be stored by now.
  const whole = await stream(u, `${GEN}/generate-report-stream`, { transcript_text: COMPLETE, report_id: 0, user_id: u.uid },
    { headers: paced });
  assert.equal(whole.events.at(-1).event, 'done');
  assert.equal((await api(u, 'GET', `/api/v2/reports/${whole.events[0].data.report_id}`)).body.latest_version.version_number, 1);
  const versions = await api(u, 'GET', `/api/v2/reports/${cutId}/versions`);
  assert.equal(versions.body.total_versions, 0);
});

test('stream requests are checked before anything streams', async () => {
  const u = await newUser();
  const other = await newUser();
  const mine = await makeReport(u, 'FINDINGS:\nLiver is normal.');
  const cases = [
    [`${GEN}/generate-report-stream`, { transcript_text: '  ' }, 422],
    [`${GEN}/resume-template-selection-stream`, { report_id: mine.report_id, selected_template_id: -2 }, 422],
    [`${GEN}/resume-age-gender-study-stream`, { report_id: mine.report_id }, 422],
    ['/api/v3/report-regeneration/surgical-regenerate-stream', { user_input: 'x', report_id: 999999 }, 404],
  ];
  for (const [path, body, status] of cases) {
    const res = await stream(u, path, body);
    assert.equal(res.status, status, path);
    assert.ok(res.body.detail);
  }
  const foreign = await stream(other, '/api/v3/report-regeneration/full-regenerate-stream', { report_id: mine.report_id });
  assert.equal(foreign.status, 404);
});
