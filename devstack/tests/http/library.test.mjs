import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { api, newUser, BACKEND } from './helpers.mjs';
import { docxOf, pdfOf } from './samples.mjs';

const studiesOf = async (u, q = '') => (await api(u, 'GET', `/api/v2/studies${q}`)).body.studies;

test('studies: five modalities seeded, modality filter', async () => {
  const u = await newUser();
  const all = await studiesOf(u);
  for (const m of ['XRAY', 'CT', 'MRI', 'NM', 'USG']) assert.ok(all.some((s) => s.modality === m), m);
  const mri = await studiesOf(u, '?modality=MRI');
  assert.ok(mri.length > 3 && mri.every((s) => s.modality === 'MRI'));
});

test('templates: own CRUD, system read-only, paging, isolation', async () => {
  const u = await newUser();
  const other = await newUser();
  const study = (await studiesOf(u, '?modality=CT'))[0];
  const structure = { sections: ['History', 'Findings', 'Impression'] };
  const created = await api(u, 'POST', '/api/v2/templates',
    { name: 'My CT', study_fk: study.id, description: 'd', protocol: null, structure, referring_physician_fk: null });
  assert.equal(created.status, 201);
  assert.deepEqual(created.body.structure, structure, 'structure stored as given');
  assert.equal(created.body.study.modality, 'CT');
  assert.equal(created.body.is_system_template, false);
  const id = created.body.id;

  const updated = await api(u, 'PUT', `/api/v2/templates/${id}`, { name: 'My CT v2' });
  assert.equal(updated.body.name, 'My CT v2');
  assert.deepEqual(updated.body.structure, structure, 'partial update keeps the rest');
  const list = await api(u, 'GET', '/api/v2/templates?page=1&page_size=12&is_active=true');
  assert.deepEqual(list.body.templates.map((t) => t.id), [id]);

  const system = await api(u, 'GET', '/api/v2/templates/system?page=1&page_size=12&is_active=true');
  assert.equal(system.body.templates.length, 12);
  assert.ok(system.body.pagination.total > 24 && system.body.pagination.has_next);
  const sysId = system.body.templates[0].id;
  assert.equal((await api(u, 'GET', `/api/v2/templates/${sysId}`)).status, 200);
  assert.equal((await api(u, 'PUT', `/api/v2/templates/${sysId}`, { name: 'x' })).status, 403);
  assert.equal((await api(u, 'DELETE', `/api/v2/templates/${sysId}`)).status, 403);

  for (const [m, body] of [['GET'], ['PUT', { name: 'x' }], ['DELETE']]) {
    assert.equal((await api(other, m, `/api/v2/templates/${id}`, body)).status, 404, m);
  }
  const bad = [
    [{ name: 'x', study_fk: 999999, description: '', structure }, /Study/],
    [{ name: '', study_fk: study.id, description: '', structure }, /name/],
    [{ name: 'x', study_fk: '1', description: '', structure }, /study_fk/],
    [{ name: 'x', study_fk: study.id, description: '', structure: 'History' }, /structure/],
  ];
  for (const [body, detail] of bad) {
    const res = await api(u, 'POST', '/api/v2/templates', body);
    assert.equal(res.status, 422);
    assert.match(res.body.detail, detail);
  }
  assert.equal((await api(u, 'DELETE', `/api/v2/templates/${id}`)).status, 204);
  assert.equal((await api(u, 'GET', `/api/v2/templates/${id}`)).status, 404);
});

async function upload(u, files) {
  const form = new FormData();
  for (const [name, data] of files) form.append('files', new Blob([data]), name);
  const res = await fetch(`${BACKEND}/api/v2/template-submissions/upload`,
    { method: 'POST', headers: { Authorization: `Bearer ${u.token}` }, body: form });
  return { status: res.status, body: await res.json() };
}

const templateCount = async (u) => (await api(u, 'GET', '/api/v2/templates')).body.pagination.total;

test('template submissions: paste and .txt upload derive templates from their headers', async () => {
  const u = await newUser();
  const paste = await api(u, 'POST', '/api/v2/template-submissions/paste',
    { text: 'MRI LUMBAR SPINE\nCLINICAL INDICATION\nBack pain.\nFINDINGS\nDisc bulge.\nIMPRESSION: Mild.' });
  assert.equal(paste.status, 201);
  const derived = paste.body.submissions[0];
  assert.deepEqual(derived.sections, ['Clinical Indication', 'Findings', 'Impression']);
  const tmpl = (await api(u, 'GET', `/api/v2/templates/${derived.template_id}`)).body;
  assert.equal(tmpl.study.modality, 'MRI');
  assert.equal(tmpl.study.study_name, 'Lumbar Spine');
  assert.deepEqual(tmpl.structure, { sections: derived.sections });

  const ok = await upload(u, [['a.txt', 'HISTORY\nx\nIMPRESSION\ny'], ['b.txt', 'USG ABDOMEN\nFINDINGS\nok']]);
  assert.equal(ok.status, 201);
  assert.deepEqual(ok.body.submissions.map((s) => [s.file_name, s.status, s.template_name]),
    [['a.txt', 'derived', 'a'], ['b.txt', 'derived', 'USG ABDOMEN']]);
  for (const text of ['', '  \n ']) {
    const blank = await api(u, 'POST', '/api/v2/template-submissions/paste', { text });
    assert.equal(blank.status, 422);
  }
});

test('template submissions: pasted text without headers gets the default sections, the text under Observations', async () => {
  const u = await newUser();
  const text = 'The liver is normal in size.\n\nNo focal lesion. Spleen unremarkable.';
  const paste = await api(u, 'POST', '/api/v2/template-submissions/paste', { text });
  assert.equal(paste.status, 201);
  const [derived] = paste.body.submissions;
  assert.deepEqual(derived.sections, ['History', 'Protocol', 'Observations', 'Impression', 'Advice']);
  assert.equal(derived.template_name, 'Pasted template');
  const tmpl = (await api(u, 'GET', `/api/v2/templates/${derived.template_id}`)).body;
  assert.equal(tmpl.study.modality, 'OTHER');
  // Stored as the editor's document: a header, then one section per name with its paragraphs.
  const texts = (element) => element.children.slice(1).map((c) => c.children.map((leaf) => leaf.text).join(''));
  assert.equal(tmpl.structure[0].id, 'reportHeader');
  const sections = tmpl.structure.slice(1);
  assert.deepEqual(sections.map((s) => [s.id, s.children[0].type, s.children[0].children[0].text]), [
    ['history', 'sectionTitle', 'History'], ['protocol', 'sectionTitle', 'Protocol'],
    ['observations', 'sectionTitle', 'Observations'], ['impression', 'sectionTitle', 'Impression'],
    ['advice', 'sectionTitle', 'Advice'],
  ]);
  assert.deepEqual(texts(sections[2]), ['The liver is normal in size.', 'No focal lesion. Spleen unremarkable.']);
  for (const i of [0, 1, 3, 4]) assert.deepEqual(texts(sections[i]), [''], sections[i].id);
});

test('template uploads: .docx, .pdf and .doc are read; an unreadable file is refused on its own', async () => {
  const u = await newUser();
  const before = await templateCount(u);
  const res = await upload(u, [
    ['ct-chest.docx', docxOf(['CT CHEST', 'CLINICAL HISTORY', 'Cough.', 'FINDINGS:\tClear lungs.', 'IMPRESSION', 'Normal.'])],
    ['usg.pdf', pdfOf(['USG ABDOMEN', 'FINDINGS', 'Liver normal (14 cm).', 'IMPRESSION: Normal study.'])],
    ['mri-brain.doc', readFileSync(new URL('./fixtures/mri-brain.doc', import.meta.url))],
    ['broken.docx', 'PK\u0003\u0004 cut short'],
    ['scan.pdf', pdfOf([])],
    ['photo.png', 'PNG'],
    ['prose.txt', 'Both kidneys are normal.'],
  ]);
  assert.equal(res.status, 201, JSON.stringify(res.body));
  const byName = Object.fromEntries(res.body.submissions.map((s) => [s.file_name, s]));
  assert.deepEqual(res.body.submissions.map((s) => [s.file_name, s.status]), [
    ['ct-chest.docx', 'derived'], ['usg.pdf', 'derived'], ['mri-brain.doc', 'derived'],
    ['broken.docx', 'refused'], ['scan.pdf', 'refused'], ['photo.png', 'refused'], ['prose.txt', 'derived'],
  ]);
  const expected = [
    ['ct-chest.docx', 'CT CHEST', ['Clinical History', 'Findings', 'Impression'], 'CT'],
    ['usg.pdf', 'USG ABDOMEN', ['Findings', 'Impression'], 'USG'],
    ['mri-brain.doc', 'MRI BRAIN PLAIN', ['Clinical History', 'Technique', 'Findings', 'Impression'], 'MRI'],
    ['prose.txt', 'prose', ['History', 'Protocol', 'Observations', 'Impression', 'Advice'], 'OTHER'],
  ];
  for (const [file, name, sections, modality] of expected) {
    const s = byName[file];
    assert.equal(s.template_name, name, file);
    assert.deepEqual(s.sections, sections, file);
    const tmpl = (await api(u, 'GET', `/api/v2/templates/${s.template_id}`)).body;
    assert.equal(tmpl.study.modality, modality, file);
  }
  for (const [file, reason] of [
    ['broken.docx', /broken\.docx: could not be read as a Word document/],
    ['scan.pdf', /scan\.pdf: holds no text/],
    ['photo.png', /photo\.png: unsupported file type/],
  ]) {
    assert.match(byName[file].detail, reason);
    assert.equal(byName[file].template_id, null);
  }
  assert.equal(await templateCount(u), before + 4);
});

test('template uploads: an upload with no readable file is refused whole, naming each file', async () => {
  const u = await newUser();
  const before = await templateCount(u);
  const unreadable = await upload(u, [['a.pdf', 'not a pdf'], ['b.doc', 'not a doc'], ['c.txt', '']]);
  assert.equal(unreadable.status, 422);
  assert.match(unreadable.body.detail, /a\.pdf: could not be read as a PDF.*b\.doc: could not be read as a Word 97-2003.*c\.txt: holds no text/);
  const unsupported = await upload(u, [['x.png', 'x'], ['y.rtf', 'y']]);
  assert.equal(unsupported.status, 415);
  assert.match(unsupported.body.detail, /x\.png: unsupported.*y\.rtf: unsupported/);
  assert.equal(await templateCount(u), before);
});

test('macros: CRUD with studies, pathology filter, activation, system read-only', async () => {
  const u = await newUser();
  const other = await newUser();
  const [s1, s2] = await studiesOf(u, '?modality=USG');
  const created = await api(u, 'POST', '/api/v2/macros',
    { pathology: 'Fatty liver grade 1', standard_description: 'Mildly increased echogenicity.', study_ids: [s1.id, s2.id] });
  assert.equal(created.status, 201);
  assert.equal(created.body.studies.length, 2);
  assert.equal(created.body.is_system_macro, false);
  const id = created.body.id;
  const none = await api(u, 'PUT', `/api/v2/macros/${id}`,
    { pathology: 'Fatty liver grade 1', standard_description: 'Edited.', study_ids: null });
  assert.deepEqual(none.body.studies, []);

  const listed = await api(u, 'GET', '/api/v2/macros?page=1&page_size=12&is_active=true&pathology=fatty');
  assert.equal(listed.body.macros.length, 1);
  assert.equal(listed.body.macros[0].study_count, 0);
  const off = await api(u, 'PATCH', `/api/v2/macros/${id}/deactivate`);
  assert.deepEqual(off.body, { message: 'Macro deactivated', macro_id: id, is_active: false });
  assert.equal((await api(u, 'GET', '/api/v2/macros?is_active=true')).body.pagination.total, 0);
  assert.equal((await api(u, 'PATCH', `/api/v2/macros/${id}/activate`)).body.is_active, true);

  const system = await api(u, 'GET', '/api/v2/macros/system?page=1&page_size=12&is_active=true');
  assert.equal(system.body.macros.length, 12);
  assert.ok(system.body.pagination.total_pages >= 2);
  const sysDetail = await api(u, 'GET', `/api/v2/macros/${system.body.macros[0].id}`);
  assert.equal(sysDetail.body.is_system_macro, true);
  assert.equal((await api(u, 'PATCH', `/api/v2/macros/${system.body.macros[0].id}/deactivate`)).status, 403);
  assert.equal((await api(other, 'GET', `/api/v2/macros/${id}`)).status, 404);
  assert.equal((await api(u, 'POST', '/api/v2/macros', { pathology: 'x', standard_description: 'y', study_ids: [0.5] })).status, 422);
});

test('macros: an update without referring_physician_fk keeps it; only null clears it', async () => {
  const u = await newUser();
  const doctor = async (name) => (await api(u, 'POST', '/api/v2/physicians', { name })).body.id;
  const [first, second] = [await doctor('Dr First'), await doctor('Dr Second')];
  const created = await api(u, 'POST', '/api/v2/macros',
    { pathology: 'Renal cyst', standard_description: 'Simple cyst.', referring_physician_fk: first });
  assert.equal(created.body.referring_physician_fk, first);
  const id = created.body.id;
  const write = { pathology: 'Renal cyst', standard_description: 'Simple cortical cyst.', study_ids: null };
  const steps = [
    ['absent keeps it', write, first],
    ['another id replaces it', { ...write, referring_physician_fk: second }, second],
    ['absent again keeps the new one', write, second],
    ['null clears it', { ...write, referring_physician_fk: null }, null],
    ['absent keeps it cleared', write, null],
  ];
  for (const [label, body, expected] of steps) {
    const res = await api(u, 'PUT', `/api/v2/macros/${id}`, body);
    assert.equal(res.status, 200, label);
    assert.equal(res.body.referring_physician_fk, expected, label);
    assert.equal((await api(u, 'GET', `/api/v2/macros/${id}`)).body.referring_physician_fk, expected, label);
  }
  const foreign = await api(await newUser(), 'POST', '/api/v2/physicians', { name: 'Dr Other' });
  const refused = await api(u, 'PUT', `/api/v2/macros/${id}`, { ...write, referring_physician_fk: foreign.body.id });
  assert.equal(refused.status, 422);
  assert.match(refused.body.detail, /physician/);
});

test('physicians: study notes null versus empty, /all, delete, isolation', async () => {
  const u = await newUser();
  const other = await newUser();
  const [s] = await studiesOf(u, '?modality=CT');
  const created = await api(u, 'POST', '/api/v2/physicians',
    { name: 'Dr Jane Doe', sub_specialty: 'Neurology', general_notes: null, study_notes: [{ study_fk: s.id, note: 'Add contrast' }] });
  assert.equal(created.status, 201);
  assert.equal(created.body.study_note_count, 1);
  const id = created.body.id;
  const kept = await api(u, 'PUT', `/api/v2/physicians/${id}`, { name: 'Dr Jane Doe', sub_specialty: null, general_notes: 'Call', study_notes: null });
  assert.equal(kept.body.study_notes.length, 1, 'null keeps the notes');
  const cleared = await api(u, 'PUT', `/api/v2/physicians/${id}`, { name: 'Dr Jane Doe', sub_specialty: null, general_notes: null, study_notes: [] });
  assert.deepEqual(cleared.body.study_notes, [], 'an empty list removes them');

  const page = await api(u, 'GET', '/api/v2/physicians?page=1&page_size=12&is_active=true');
  assert.equal(page.body.physicians[0].id, id);
  assert.equal(page.body.pagination.total, 1);
  const all = await api(u, 'GET', '/api/v2/physicians/all');
  assert.deepEqual(all.body.map((p) => p.id), [id]);
  assert.deepEqual((await api(other, 'GET', '/api/v2/physicians/all')).body, []);
  assert.equal((await api(other, 'DELETE', `/api/v2/physicians/${id}`)).status, 404);
  assert.equal((await api(u, 'POST', '/api/v2/physicians', { name: 'x', study_notes: [{ study_fk: s.id, note: ' ' }] })).status, 422);
  assert.equal((await api(u, 'DELETE', `/api/v2/physicians/${id}`)).status, 204);
  assert.equal((await api(u, 'GET', `/api/v2/physicians/${id}`)).status, 404);
});
