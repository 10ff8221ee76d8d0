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
