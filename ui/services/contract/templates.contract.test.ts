import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api';
import {
  defaultTemplateDocument,
  documentToStructure,
  loadTemplateChoices,
  loadTemplateSubmissionService,
  studyService,
  templateService,
  type TemplateDocument,
  type TemplateElement,
} from '../templates';
import { docxWithParagraphs } from './docx';
import { createAccount, useAccount } from './support';

const DOCX_TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

function titles(document: TemplateDocument): string[] {
  return document.slice(1).map((section) => {
    const title = section.children[0] as TemplateElement;
    return title.children.map((leaf) => ('text' in leaf ? leaf.text : '')).join('');
  });
}

async function ctStudy() {
  const [study] = await studyService.getStudies('CT');
  return study;
}

/** The ids of the templates that appeared since `before`. */
async function newTemplateIds(before: Set<number>): Promise<number[]> {
  return (await templateService.getTemplates()).map((t) => t.id).filter((id) => !before.has(id));
}

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  await useAccount(await createAccount());
});

describe('templates against the backend', () => {
  it('studies are filtered by modality', async () => {
    const all = await studyService.getStudies();
    const mri = await studyService.getStudies('MRI');
    for (const modality of ['XRAY', 'CT', 'MRI', 'NM', 'USG']) expect(all.some((s) => s.modality === modality)).toBe(true);
    expect(mri.length).toBeGreaterThan(0);
    expect(mri.every((s) => s.modality === 'MRI')).toBe(true);
  });

  it('creates, lists, reads, updates and deletes an own template', async () => {
    const study = await ctStudy();
    const document = defaultTemplateDocument();
    (document[2].children[0] as TemplateElement).children = [{ text: 'Technique', bold: true }];
    const created = await templateService.createTemplate({
      name: 'CT Brain Plain',
      study_fk: study.id,
      description: 'Routine head',
      protocol: null,
      structure: document,
      referring_physician_fk: null,
    });
    expect(created).toMatchObject({ name: 'CT Brain Plain', study_fk: study.id, is_system_template: false, protocol: null });
    expect(titles(created.structure)).toEqual(['History', 'Technique', 'Observations', 'Impression', 'Advice']);

    const listed = await templateService.getPaginatedTemplates({ page: 1, page_size: 12, is_active: true });
    expect(listed).toMatchObject({ total: 1, page: 1, page_size: 12, total_pages: 1 });
    expect(listed.items).toEqual([expect.objectContaining({ id: created.id, study_name: study.study_name, modality: 'CT' })]);
    expect((await templateService.getTemplates()).map((t) => t.id)).toEqual([created.id]);

    const renamed = await templateService.updateTemplate(created.id, { name: 'CT Head' });
    expect(renamed.name).toBe('CT Head');
    expect(titles(renamed.structure)).toEqual(titles(created.structure));
    const restructured = await templateService.updateTemplate(created.id, { structure: created.structure.slice(0, 2), protocol: 'Axial 5 mm' });
    expect(titles(restructured.structure)).toEqual(['History']);
    expect((await templateService.getTemplate(created.id)).protocol).toBe('Axial 5 mm');

    await templateService.deleteTemplate(created.id);
    const gone = await templateService.getTemplate(created.id).catch((e: unknown) => e);
    expect(gone).toBeInstanceOf(NetworkError);
    expect(gone).toMatchObject({ status: 404 });
  });

  it('lists system templates, reads them as documents and refuses to delete them', async () => {
    const page = await templateService.getSystemTemplates({ page: 1, page_size: 12, is_active: true });
    expect(page.items).toHaveLength(12);
    expect(page.total).toBeGreaterThan(12);
    expect(page.items.every((t) => t.is_system_template)).toBe(true);
    const all = await templateService.getAllSystemTemplates();
    expect(all).toHaveLength(page.total);

    const system = await templateService.getTemplate(page.items[0].id);
    expect(system.structure[0].id).toBe('reportHeader');
    expect(documentToStructure(system.structure).sections.length).toBeGreaterThan(0);

    const refused = await templateService.deleteTemplate(system.id).catch((e: unknown) => e);
    expect(refused).toMatchObject({ status: 403 });
    expect(console.error).toHaveBeenCalledWith('DELETE request failed:', refused);
  });

  it('offers own templates first and every system template once as template choices', async () => {
    const study = await ctStudy();
    const own = await templateService.createTemplate({
      name: 'Mine',
      study_fk: study.id,
      description: '',
      protocol: null,
      structure: defaultTemplateDocument(),
      referring_physician_fk: null,
    });
    const systemTotal = (await templateService.getSystemTemplates({ page: 1, page_size: 1, is_active: true })).total;
    const choices = await loadTemplateChoices();
    expect(choices[0]).toEqual({ id: own.id, name: 'Mine', modality: 'CT' });
    expect(choices).toHaveLength(1 + systemTotal);
    expect(new Set(choices.map((c) => c.id)).size).toBe(choices.length);
  });
});

describe('template submissions against the backend', () => {
  it('a pasted sample becomes a template: with headers as a section list, without as a document', async () => {
    const submissions = await loadTemplateSubmissionService();
    const before = new Set<number>();

    await submissions.pasteText('MRI LUMBAR SPINE\nCLINICAL INDICATION\nBack pain.\nFINDINGS\nDisc bulge.\nIMPRESSION: Mild.');
    const [withHeaders] = await newTemplateIds(before);
    expect(withHeaders).toBeDefined();
    expect(titles((await templateService.getTemplate(withHeaders)).structure)).toEqual(['Clinical Indication', 'Findings', 'Impression']);

    before.add(withHeaders);
    await submissions.pasteText('The liver is normal in size.\n\nNo focal lesion.');
    const [plain] = await newTemplateIds(before);
    const document = (await templateService.getTemplate(plain)).structure;
    expect(titles(document)).toEqual(['History', 'Protocol', 'Observations', 'Impression', 'Advice']);
    // The sample's lines stay in the editor under Observations; only titles are stored back.
    expect(document[3].children.slice(1)).toEqual([
      { type: 'p', children: [{ text: 'The liver is normal in size.' }] },
      { type: 'p', children: [{ text: 'No focal lesion.' }] },
    ]);

    const blank = await submissions.pasteText('   ').catch((e: unknown) => e);
    expect(blank).toMatchObject({ status: 422 });
  });

  it('an uploaded .docx becomes a template; an unreadable one alone is refused with its name', async () => {
    const submissions = await loadTemplateSubmissionService();
    const docx = docxWithParagraphs(['CT CHEST', 'CLINICAL HISTORY', 'Cough.', 'FINDINGS', 'Clear lungs.', 'IMPRESSION', 'Normal.']);
    const outcome = await submissions.uploadFiles([new File([new Uint8Array(docx)], 'ct-chest.docx', { type: DOCX_TYPE })]);
    expect(outcome.refused).toEqual([]);
    const [id] = await newTemplateIds(new Set());
    const template = await templateService.getTemplate(id);
    expect(template.name).toBe('CT CHEST');
    expect(template.study?.modality).toBe('CT');
    expect(titles(template.structure)).toEqual(['Clinical History', 'Findings', 'Impression']);

    const mixed = await submissions.uploadFiles([
      new File(['HISTORY\nx\nIMPRESSION\ny'], 'notes.txt', { type: 'text/plain' }),
      new File(['PK\u0003\u0004 cut short'], 'broken.docx', { type: DOCX_TYPE }),
    ]);
    expect(mixed.refused).toEqual([{ file_name: 'broken.docx', detail: expect.stringContaining('broken.docx') }]);

    const failure = await submissions.uploadFiles([new File(['PK\u0003\u0004 cut short'], 'broken.docx', { type: DOCX_TYPE })]).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(NetworkError);
    expect(failure).toMatchObject({ status: 422, message: expect.stringContaining('broken.docx') });
  });
});
