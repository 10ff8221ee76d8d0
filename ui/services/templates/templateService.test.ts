import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api';
import { fakeBackend, ok } from '../shared/fakeBackend';
import { defaultTemplateDocument } from './templateDocument';
import { createTemplateService } from './templateService';
import { createStudyService } from './studyService';
import { createTemplateSubmissionService } from './templateSubmissionServiceV2';

const study = { id: 7, study_name: 'Brain Plain', modality: 'CT' };

function wireTemplate(id: number, fields: Record<string, unknown> = {}) {
  return {
    id,
    user_id: 'u1',
    name: `Template ${id}`,
    study_fk: 7,
    study,
    referring_physician_fk: null,
    structure: { sections: ['History', 'Impression'] },
    description: 'd',
    protocol: null,
    is_default: false,
    is_system_template: false,
    is_active: true,
    created_at: '2024-05-01T10:00:00Z',
    updated_at: '2024-05-01T10:00:00Z',
    ...fields,
  };
}

function page(ids: number[], pageNumber: number, totalPages: number, total = ids.length) {
  return ok({
    templates: ids.map((id) => wireTemplate(id)),
    pagination: { page: pageNumber, page_size: 100, total, total_pages: totalPages, has_next: pageNumber < totalPages, has_prev: pageNumber > 1 },
  });
}

const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i);

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('template lists', () => {
  it.each([
    ['no options', {}, ''],
    ['only the page', { page: 2 }, '?page=2'],
    ['all three keys, is_active false included', { page: 1, page_size: 12, is_active: false }, '?page=1&page_size=12&is_active=false'],
  ])('sends the query keys that are given: %s', async (_name, options, query) => {
    const backend = fakeBackend([page([], 1, 0), page([], 1, 0)]);
    const service = createTemplateService(backend.client);
    await service.getPaginatedTemplates(options);
    await service.getSystemTemplates(options);
    expect(backend.requests.map((r) => `${r.method} ${r.path}`)).toEqual([
      `GET /api/v2/templates${query}`,
      `GET /api/v2/templates/system${query}`,
    ]);
  });

  it('turns the answer into list items and paging numbers', async () => {
    const backend = fakeBackend([
      ok({
        templates: [wireTemplate(1, { is_default: true }), wireTemplate(2, { study: null })],
        pagination: { page: 2, page_size: 12, total: 14, total_pages: 2, has_next: false, has_prev: true },
      }),
    ]);
    const result = await createTemplateService(backend.client).getPaginatedTemplates({ page: 2 });
    expect(result).toEqual({
      items: [
        { id: 1, name: 'Template 1', study_fk: 7, study_name: 'Brain Plain', modality: 'CT', is_default: true, is_system_template: false, created_at: '2024-05-01T10:00:00Z' },
        { id: 2, name: 'Template 2', study_fk: 7, study_name: null, modality: null, is_default: false, is_system_template: false, created_at: '2024-05-01T10:00:00Z' },
      ],
      total: 14,
      page: 2,
      page_size: 12,
      total_pages: 2,
    });
  });

  it.each([
    ['without "templates"', { pagination: { page: 1, page_size: 12, total: 0, total_pages: 0 } }, /no list "templates"/],
    ['without "pagination"', { templates: [] }, /pagination is not an object/],
    ['with a template without a name', { templates: [{ id: 1, study_fk: 7 }], pagination: { page: 1, page_size: 12, total: 1, total_pages: 1 } }, /no text "name"/],
    ['with an id that is text', { templates: [wireTemplate(1, { id: '1' })], pagination: { page: 1, page_size: 12, total: 1, total_pages: 1 } }, /no integer "id"/],
  ])('refuses a page %s with a NetworkError', async (_name, body, message) => {
    const service = createTemplateService(fakeBackend([ok(body)]).client);
    const error = await service.getPaginatedTemplates().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NetworkError);
    expect((error as NetworkError).message).toMatch(/^Invalid response from server: /);
    expect((error as NetworkError).message).toMatch(message);
  });
});

describe('fetching every template', () => {
  it.each([
    ['a short first page', [page(range(1, 3), 1, 1)], 1, 3],
    ['exactly 100 on page 1 of 1', [page(range(1, 100), 1, 1)], 1, 100],
    ['a full page, then a short one', [page(range(1, 100), 1, 2, 130), page(range(101, 30), 2, 2, 130)], 2, 130],
    ['full pages up to total_pages', [page(range(1, 100), 1, 2, 200), page(range(101, 100), 2, 2, 200)], 2, 200],
    ['an empty list', [page([], 1, 0)], 1, 0],
  ])('stops at the right page: %s', async (_name, answers, requests, count) => {
    const backend = fakeBackend(answers);
    const items = await createTemplateService(backend.client).getTemplates();
    expect(items.map((item) => item.id)).toEqual(range(1, count));
    expect(backend.requests.map((r) => r.path)).toEqual(
      range(1, requests).map((n) => `/api/v2/templates?page=${n}&page_size=100&is_active=true`),
    );
  });

  it('fetches the system templates the same way', async () => {
    const backend = fakeBackend([page(range(1, 100), 1, 2, 101), page([101], 2, 2, 101)]);
    const items = await createTemplateService(backend.client).getAllSystemTemplates();
    expect(items).toHaveLength(101);
    expect(backend.requests[1].path).toBe('/api/v2/templates/system?page=2&page_size=100&is_active=true');
  });
});

describe('one template', () => {
  it.each([
    ['a section list', { sections: ['Findings'] }],
    ['comma text', { sections: 'Findings' }],
    [
      'an editor document',
      [
        { id: 'reportHeader', type: 'section', children: [{ type: 'reportTitle', children: [{ text: '' }] }, { type: 'reportSubTitle', children: [{ text: '' }] }] },
        { id: 'findings', type: 'section', children: [{ type: 'sectionTitle', children: [{ text: 'Findings' }] }, { type: 'p', children: [{ text: '' }] }] },
      ],
    ],
  ])('reads the structure from %s as an editor document', async (_name, structure) => {
    const backend = fakeBackend([ok(wireTemplate(5, { structure }))]);
    const template = await createTemplateService(backend.client).getTemplate(5);
    expect(backend.requests[0].path).toBe('/api/v2/templates/5');
    expect(template.structure.map((section) => section.id)).toEqual(['reportHeader', 'findings']);
    expect(template.structure[1].children[0]).toEqual({ type: 'sectionTitle', children: [{ text: 'Findings' }] });
  });

  it('creates with the document stored as its section titles', async () => {
    const backend = fakeBackend([{ status: 201, body: wireTemplate(9, { structure: { sections: ['History', 'Protocol', 'Observations', 'Impression', 'Advice'] } }) }]);
    const record = {
      name: 'CT Brain Plain',
      study_fk: 7,
      description: 'Routine',
      protocol: null,
      structure: defaultTemplateDocument(),
      referring_physician_fk: 3,
    };
    const created = await createTemplateService(backend.client).createTemplate(record);
    expect(backend.requests[0]).toEqual({
      method: 'POST',
      path: '/api/v2/templates',
      body: { ...record, structure: { sections: ['History', 'Protocol', 'Observations', 'Impression', 'Advice'] } },
    });
    expect(created.structure).toHaveLength(6);
  });

  it('updates only what is given, converting the structure when it is there', async () => {
    const backend = fakeBackend([ok(wireTemplate(9)), ok(wireTemplate(9))]);
    const service = createTemplateService(backend.client);
    await service.updateTemplate(9, { name: 'Renamed' });
    const document = defaultTemplateDocument().slice(0, 2);
    await service.updateTemplate(9, { structure: document });
    expect(backend.requests.map((r) => [r.method, r.path, r.body])).toEqual([
      ['PUT', '/api/v2/templates/9', { name: 'Renamed' }],
      ['PUT', '/api/v2/templates/9', { structure: { sections: ['History'] } }],
    ]);
  });

  it('deletes, and logs and rethrows a failed delete', async () => {
    const backend = fakeBackend([{ status: 204 }, { status: 403, body: { detail: 'System templates are read-only' } }]);
    const service = createTemplateService(backend.client);
    await expect(service.deleteTemplate(4)).resolves.toBeUndefined();
    const failure = await service.deleteTemplate(5).catch((e: unknown) => e);
    expect(failure).toMatchObject({ status: 403 });
    expect(console.error).toHaveBeenCalledWith('DELETE request failed:', failure);
    expect(backend.requests.map((r) => `${r.method} ${r.path}`)).toEqual(['DELETE /api/v2/templates/4', 'DELETE /api/v2/templates/5']);
  });

  it('refuses a saved template without an id', async () => {
    const { id: _id, ...withoutId } = wireTemplate(1);
    const service = createTemplateService(fakeBackend([ok(withoutId)]).client);
    await expect(service.getTemplate(1)).rejects.toThrow('Invalid response from server: template has no integer "id"');
  });
});

describe('studies', () => {
  it.each([
    [undefined, '/api/v2/studies'],
    ['', '/api/v2/studies'],
    ['MRI', '/api/v2/studies?modality=MRI'],
  ])('filters by modality %j only when given', async (modality, path) => {
    const backend = fakeBackend([ok({ studies: [study] })]);
    await expect(createStudyService(backend.client).getStudies(modality)).resolves.toEqual([study]);
    expect(backend.requests[0].path).toBe(path);
  });

  it('refuses a study without a modality', async () => {
    const backend = fakeBackend([ok({ studies: [{ id: 1, study_name: 'Chest' }] })]);
    await expect(createStudyService(backend.client).getStudies()).rejects.toBeInstanceOf(NetworkError);
  });
});

describe('template submissions', () => {
  it('sends pasted text as JSON', async () => {
    const backend = fakeBackend([{ status: 201, body: { submissions: [] } }]);
    await createTemplateSubmissionService(backend.client).pasteText('CT HEAD\nFINDINGS\nNormal.');
    expect(backend.requests[0]).toEqual({
      method: 'POST',
      path: '/api/v2/template-submissions/paste',
      body: { text: 'CT HEAD\nFINDINGS\nNormal.' },
    });
  });

  it('uploads every file under "files" with its own name', async () => {
    const backend = fakeBackend([{ status: 201, body: { submissions: [] } }]);
    const files = [new File(['a'], 'one.docx'), new File(['bb'], 'two.txt', { type: 'text/plain' })];
    await createTemplateSubmissionService(backend.client).uploadFiles(files);
    const { method, path, body } = backend.requests[0];
    expect([method, path]).toEqual(['POST', '/api/v2/template-submissions/upload']);
    const sent = (body as FormData).getAll('files') as File[];
    expect(sent.map((file) => [file.name, file.size])).toEqual([
      ['one.docx', 1],
      ['two.txt', 2],
    ]);
    expect([...(body as FormData).keys()]).toEqual(['files', 'files']);
  });

  it('tells which files of a partly successful upload were refused', async () => {
    const backend = fakeBackend([
      {
        status: 201,
        body: {
          submissions: [
            { file_name: 'good.txt', status: 'derived', template_id: 4 },
            { file_name: 'broken.docx', status: 'refused', detail: 'broken.docx: could not be read' },
          ],
        },
      },
    ]);
    const outcome = await createTemplateSubmissionService(backend.client).uploadFiles([new File(['x'], 'good.txt')]);
    expect(outcome.refused).toEqual([{ file_name: 'broken.docx', detail: 'broken.docx: could not be read' }]);
  });

  it('reports an upload failure with the service\'s detail', async () => {
    const backend = fakeBackend([{ status: 422, body: { detail: 'No template could be derived', message: 'other' } }]);
    await expect(createTemplateSubmissionService(backend.client).uploadFiles([new File([''], 'empty.txt')])).rejects.toMatchObject({
      message: 'No template could be derived',
      status: 422,
    });
  });
});
