import { beforeEach, describe, expect, it, vi } from 'vitest';
import { studyService, templateService, defaultTemplateDocument } from '../templates';
import { loadSelectableTemplates } from '../../workspace/floater/panel/templateList';
import { createAccount, useAccount } from './support';

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  await useAccount(await createAccount());
});

describe('the template-selection card list against the backend', () => {
  it('gives the own templates first, then every active system template once', async () => {
    const [study] = await studyService.getStudies('CT');
    const own = await templateService.createTemplate({
      name: 'Own CT Head',
      study_fk: study.id,
      description: '',
      protocol: null,
      structure: defaultTemplateDocument(),
      referring_physician_fk: null,
    });
    const systemTotal = (await templateService.getSystemTemplates({ page: 1, page_size: 1, is_active: true })).total;
    expect(systemTotal).toBeGreaterThan(0);

    const list = await loadSelectableTemplates();
    expect(list[0]).toMatchObject({ id: own.id, name: 'Own CT Head', is_system_template: false });
    expect(list).toHaveLength(1 + systemTotal);
    expect(new Set(list.map((t) => t.id)).size).toBe(list.length);
    expect(list.slice(1).every((t) => t.is_system_template)).toBe(true);
  });
});
