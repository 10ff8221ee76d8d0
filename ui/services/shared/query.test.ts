import { describe, expect, it, vi } from 'vitest';
import { createMacroService } from '../macros/macroService';
import { createPhysicianService } from '../physicians/physicianService';
import { createTemplateService } from '../templates/templateService';
import { fakeBackend } from './fakeBackend';
import { idSegment } from './query';

describe('ids in paths', () => {
  it.each([Number.NaN, 0, -3, 1.5, Number.POSITIVE_INFINITY, '../reports' as unknown as number, '7' as unknown as number])(
    'refuses %j',
    (id) => {
      expect(() => idSegment(id)).toThrow(TypeError);
    },
  );

  it('sends nothing for a bad id', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const backend = fakeBackend();
    const bad = Number.NaN;
    await expect(createTemplateService(backend.client).getTemplate(bad)).rejects.toThrow('Invalid id: NaN');
    await expect(createTemplateService(backend.client).deleteTemplate(bad)).rejects.toThrow(TypeError);
    await expect(createMacroService(backend.client).deactivateMacro(bad)).rejects.toThrow(TypeError);
    await expect(createPhysicianService(backend.client).deletePhysician(bad)).rejects.toThrow(TypeError);
    expect(backend.requests).toEqual([]);
  });
});
