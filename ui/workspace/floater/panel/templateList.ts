/** Every template the template-selection card offers: the user's own, then the active system ones. */
import type { TemplateListItem } from '../../../core/records/types';
import { templateService, type TemplateService } from '../../../services/templates';

const PAGE_SIZE = 100;

/**
 * The user's templates, then the active system templates page by page until the collected count
 * reaches the reported total (or a page comes back empty), without repeating an id.
 */
export async function loadSelectableTemplates(
  service: Pick<TemplateService, 'getTemplates' | 'getSystemTemplates'> = templateService,
): Promise<TemplateListItem[]> {
  const own = await service.getTemplates();
  const system: TemplateListItem[] = [];
  for (let page = 1; ; page += 1) {
    const result = await service.getSystemTemplates({ page, page_size: PAGE_SIZE, is_active: true });
    system.push(...result.items);
    if (result.items.length === 0 || system.length >= result.total) break;
  }
  const seen = new Set<number>();
  return [...own, ...system].filter((item) => {
    if (seen.has(item.id)) return false;
    seen.add(item.id);
    return true;
  });
}

/** At most `limit` templates whose name, study name or modality contains the search text, ignoring case. */
export function searchTemplates(templates: readonly TemplateListItem[], search: string, limit = 8): TemplateListItem[] {
  const needle = search.trim().toLowerCase();
  return templates
    .filter((item) => [item.name, item.study_name, item.modality].some((field) => (field ?? '').toLowerCase().includes(needle)))
    .slice(0, limit);
}

/** The match figure of the suggestion at `index`: the confidence in percent, 13 less per place, at least 50. */
export function matchPercent(confidence: number, index: number): number {
  const percent = Math.round((Number.isFinite(confidence) ? confidence : 0) * 100);
  return Math.max(50, percent - 13 * index);
}
