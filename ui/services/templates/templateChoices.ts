/** The entries of the template pickers: the user's own templates first, then the system ones. */
import type { TemplateListItem } from '../../core/records/types';
import { FETCH_ALL_PAGE_SIZE } from '../shared/paging';
import { templateService, type TemplateService } from './templateService';

export interface TemplateChoice {
  id: number;
  name: string;
  /** Absent when the template has no study. */
  modality?: string;
}

function choiceOf(item: TemplateListItem): TemplateChoice {
  return item.modality ? { id: item.id, name: item.name, modality: item.modality } : { id: item.id, name: item.name };
}

/** Own templates, then system templates whose ids are not taken yet. */
export function mergeTemplateChoices(own: TemplateListItem[], system: TemplateListItem[]): TemplateChoice[] {
  const seen = new Set<number>();
  const choices: TemplateChoice[] = [];
  for (const item of [...own, ...system]) {
    if (seen.has(item.id)) continue;
    seen.add(item.id);
    choices.push(choiceOf(item));
  }
  return choices;
}

export interface TemplateChoiceOptions {
  /**
   * Page through the system templates until the collected count reaches the `total` the backend
   * reports (the floating panel's picker), instead of stopping at a short page or `total_pages`.
   * An empty page also ends the paging, so a total larger than what the backend can deliver does
   * not page forever.
   */
  untilTotal?: boolean;
}

/** The active system templates, page by page, until as many as the reported total are in. */
async function systemTemplatesUpToTotal(service: TemplateService): Promise<TemplateListItem[]> {
  const all: TemplateListItem[] = [];
  for (let page = 1; ; page += 1) {
    const { items, total } = await service.getSystemTemplates({ page, page_size: FETCH_ALL_PAGE_SIZE, is_active: true });
    all.push(...items);
    if (items.length === 0 || all.length >= total) return all;
  }
}

/** Every choice; a failure is logged and gives an empty list, so the picker still opens. */
export async function loadTemplateChoices(
  service: TemplateService = templateService,
  options: TemplateChoiceOptions = {},
): Promise<TemplateChoice[]> {
  try {
    const own = await service.getTemplates();
    const system = options.untilTotal ? await systemTemplatesUpToTotal(service) : await service.getAllSystemTemplates();
    return mergeTemplateChoices(own, system);
  } catch (error) {
    console.error('Failed to load templates:', error);
    return [];
  }
}

/** The choices whose name contains the search text, ignoring case. */
export function filterTemplateChoices(choices: TemplateChoice[], search: string): TemplateChoice[] {
  const needle = search.toLowerCase();
  return choices.filter((choice) => choice.name.toLowerCase().includes(needle));
}
