import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { TemplateListItem } from '../../core/records/types';
import { fakeBackend, ok } from '../shared/fakeBackend';
import { filterTemplateChoices, loadTemplateChoices } from './templateChoices';
import { createTemplateService } from './templateService';

const item = (id: number, name: string, modality: string | null): TemplateListItem => ({
  id,
  name,
  study_fk: 1,
  study_name: modality ? 'Study' : null,
  modality,
  is_default: false,
  is_system_template: false,
  created_at: '',
});

function serviceWith(own: TemplateListItem[], system: TemplateListItem[]) {
  const service = createTemplateService(fakeBackend().client);
  vi.spyOn(service, 'getTemplates').mockResolvedValue(own);
  vi.spyOn(service, 'getAllSystemTemplates').mockResolvedValue(system);
  return service;
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('template choices', () => {
  it('lists own templates first, then system ones whose id is not taken, without modality when there is none', async () => {
    const service = serviceWith(
      [item(3, 'My CT', 'CT'), item(9, 'Loose', null)],
      [item(1, 'System MRI', 'MRI'), item(3, 'Duplicate of mine', 'CT')],
    );
    const choices = await loadTemplateChoices(service);
    expect(choices).toEqual([
      { id: 3, name: 'My CT', modality: 'CT' },
      { id: 9, name: 'Loose' },
      { id: 1, name: 'System MRI', modality: 'MRI' },
    ]);
    expect('modality' in choices[1]).toBe(false);
  });

  it('pages through the system templates by 100 against the backend', async () => {
    const system = (ids: number[], pageNumber: number, totalPages: number) =>
      ok({
        templates: ids.map((id) => ({ id, name: `S${id}`, study_fk: 1, study: { id: 1, study_name: 'Chest', modality: 'XRAY' }, structure: null })),
        pagination: { page: pageNumber, page_size: 100, total: 100 * totalPages, total_pages: totalPages },
      });
    const backend = fakeBackend([
      ok({ templates: [], pagination: { page: 1, page_size: 100, total: 0, total_pages: 0 } }),
      system(Array.from({ length: 100 }, (_, i) => i + 1), 1, 2),
      system([101], 2, 2),
    ]);
    const choices = await loadTemplateChoices(createTemplateService(backend.client));
    expect(choices).toHaveLength(101);
    expect(backend.requests.map((r) => r.path)).toEqual([
      '/api/v2/templates?page=1&page_size=100&is_active=true',
      '/api/v2/templates/system?page=1&page_size=100&is_active=true',
      '/api/v2/templates/system?page=2&page_size=100&is_active=true',
    ]);
  });

  describe('paging until the reported total', () => {
    const systemPage = (ids: number[], total: number, totalPages: number) =>
      ok({
        templates: ids.map((id) => ({ id, name: `S${id}`, study_fk: 1, study: null, structure: null })),
        pagination: { page: 1, page_size: 100, total, total_pages: totalPages },
      });
    const noOwnTemplates = ok({ templates: [], pagination: { page: 1, page_size: 100, total: 0, total_pages: 0 } });
    const range = (from: number, count: number) => Array.from({ length: count }, (_, i) => from + i);

    it.each([
      {
        name: 'a backend that pages by 50 is read to the end instead of stopping at the first short page',
        pages: [systemPage(range(1, 50), 120, 3), systemPage(range(51, 50), 120, 3), systemPage(range(101, 20), 120, 3)],
        untilTotal: 120,
        byDefault: 50,
      },
      {
        name: 'paging stops as soon as the total is in, although total_pages promises more',
        pages: [systemPage(range(1, 100), 100, 3)],
        untilTotal: 100,
        byDefault: null,
      },
      {
        name: 'an empty page ends the paging when the total overstates what the backend has',
        pages: [systemPage(range(1, 100), 500, 9), systemPage([], 500, 9)],
        untilTotal: 100,
        byDefault: null,
      },
    ])('$name', async ({ pages, untilTotal, byDefault }) => {
      const upToTotal = fakeBackend([noOwnTemplates, ...pages]);
      const choices = await loadTemplateChoices(createTemplateService(upToTotal.client), { untilTotal: true });
      expect(choices.map((choice) => choice.id)).toEqual(range(1, untilTotal));
      expect(upToTotal.requests.slice(1).map((r) => r.path)).toEqual(
        pages.map((_, i) => `/api/v2/templates/system?page=${i + 1}&page_size=100&is_active=true`),
      );

      if (byDefault !== null) {
        const plain = fakeBackend([noOwnTemplates, ...pages]);
        expect(await loadTemplateChoices(createTemplateService(plain.client))).toHaveLength(byDefault);
      }
    });
  });

  it('logs a failure and gives an empty list', async () => {
    const service = serviceWith([item(1, 'A', 'CT')], []);
    const failure = new Error('offline');
    vi.spyOn(service, 'getAllSystemTemplates').mockRejectedValue(failure);
    await expect(loadTemplateChoices(service)).resolves.toEqual([]);
    expect(console.error).toHaveBeenCalledWith('Failed to load templates:', failure);
  });

  it('searches names ignoring case', () => {
    const choices = [
      { id: 1, name: 'CT Brain Plain', modality: 'CT' },
      { id: 2, name: 'MRI Spine' },
    ];
    expect(filterTemplateChoices(choices, 'brain')).toEqual([choices[0]]);
    expect(filterTemplateChoices(choices, 'ct')).toEqual([choices[0]]);
    expect(filterTemplateChoices(choices, '')).toEqual(choices);
  });
});
