import { describe, expect, it, vi } from 'vitest';
import type { TemplateListItem } from '../../../core/records/types';
import { loadSelectableTemplates, matchPercent, searchTemplates } from './templateList';

function item(id: number, name: string, extra: Partial<TemplateListItem> = {}): TemplateListItem {
  return { id, name, study_fk: 1, study_name: null, modality: null, is_default: false, is_system_template: false, created_at: '', ...extra };
}

describe('matchPercent', () => {
  it.each([
    [0.9, 0, 90],
    [0.9, 1, 77],
    [0.9, 3, 51],
    [0.9, 4, 50],
    [0.5, 0, 50],
    [0.5, 2, 50],
    [0.876, 0, 88],
    [Number.NaN, 0, 50],
  ])('confidence %d, suggestion %i: %i', (confidence, index, percent) => {
    expect(matchPercent(confidence, index)).toBe(percent);
  });
});

describe('loadSelectableTemplates', () => {
  it('gives own templates first, then system pages of 100 until the total is reached, without repeated ids', async () => {
    const systemPages = [
      { items: [item(1, 'Own copy'), item(10, 'System A')], total: 3, page: 1, page_size: 100, total_pages: 2 },
      { items: [item(11, 'System B')], total: 3, page: 2, page_size: 100, total_pages: 2 },
    ];
    const getSystemTemplates = vi.fn(async ({ page }: { page?: number }) => systemPages[(page ?? 1) - 1]);
    const service = { getTemplates: vi.fn(async () => [item(1, 'Own'), item(2, 'Own 2')]), getSystemTemplates };
    const list = await loadSelectableTemplates(service);
    expect(list.map((t) => [t.id, t.name])).toEqual([
      [1, 'Own'],
      [2, 'Own 2'],
      [10, 'System A'],
      [11, 'System B'],
    ]);
    expect(getSystemTemplates.mock.calls.map(([options]) => options)).toEqual([
      { page: 1, page_size: 100, is_active: true },
      { page: 2, page_size: 100, is_active: true },
    ]);
  });

  it('stops at an empty page even when the total promised more', async () => {
    const getSystemTemplates = vi.fn(async () => ({ items: [], total: 50, page: 1, page_size: 100, total_pages: 1 }));
    await expect(loadSelectableTemplates({ getTemplates: async () => [], getSystemTemplates })).resolves.toEqual([]);
    expect(getSystemTemplates).toHaveBeenCalledTimes(1);
  });
});

describe('searchTemplates', () => {
  const all = [
    item(1, 'CT Brain Plain', { modality: 'CT' }),
    item(2, 'Chest X-ray', { modality: 'XR', study_name: 'Chest PA' }),
    item(3, 'MR Knee', { modality: 'MR' }),
    ...Array.from({ length: 10 }, (_, i) => item(100 + i, `Liver study ${i}`, { modality: 'US' })),
  ];

  it.each([
    ['a name, ignoring case', 'brain', [1]],
    ['a study name', 'chest pa', [2]],
    ['a modality', 'mr', [3]],
    ['nothing matching', 'pet', []],
  ])('finds by %s', (_name, search, ids) => {
    expect(searchTemplates(all, search).map((t) => t.id)).toEqual(ids);
  });

  it('gives at most 8 results', () => {
    expect(searchTemplates(all, 'liver')).toHaveLength(8);
  });
});
