/**
 * A template's fixed text for the guard: its name, description, protocol and section titles,
 * one a line. Read once per template and kept; a template that cannot be read has none.
 */
import { templateService } from '../../../services/templates';
import type { TemplateNode } from '../../../services/templates';

function textOf(node: TemplateNode): string {
  if ('text' in node) return node.text;
  return node.children.map(textOf).join('');
}

export function templateFixedText(template: { name?: string; description?: string; protocol?: string | null; structure?: readonly TemplateNode[] }): string {
  const lines = [template.name ?? '', template.description ?? '', template.protocol ?? ''];
  for (const node of template.structure ?? []) lines.push(...textOf(node).split('\n'));
  return lines.filter((line) => line.trim() !== '').join('\n');
}

const known = new Map<number, Promise<string>>();

export function loadTemplateText(templateId: number | null | undefined, service: Pick<typeof templateService, 'getTemplate'> = templateService): Promise<string> {
  if (!templateId || templateId < 0) return Promise.resolve('');
  let pending = known.get(templateId);
  if (!pending) {
    pending = service.getTemplate(templateId).then(
      (template) => templateFixedText(template),
      (error: unknown) => {
        console.warn('Failed to load template text for the guard:', error);
        known.delete(templateId);
        return '';
      },
    );
    known.set(templateId, pending);
  }
  return pending;
}
