import { expect, it, vi } from 'vitest';
import { emitTemplatesUpdated } from './templatesUpdated';

it('announces "templates-updated" without a payload', async () => {
  const send = vi.fn(async () => {});
  await emitTemplatesUpdated('TemplateList: Failed to emit templates-updated event:', send);
  expect(send).toHaveBeenCalledWith('templates-updated');
});

it('logs a failed announcement under the caller\'s prefix and does not fail', async () => {
  const error = vi.spyOn(console, 'error').mockImplementation(() => {});
  const failure = new Error('not available outside the desktop shell');
  const send = vi.fn(async () => {
    throw failure;
  });
  await expect(emitTemplatesUpdated('TemplateManager: Failed to emit templates-updated event:', send)).resolves.toBeUndefined();
  expect(error).toHaveBeenCalledWith('TemplateManager: Failed to emit templates-updated event:', failure);
});
