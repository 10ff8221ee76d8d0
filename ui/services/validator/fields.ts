/**
 * Reading the checking agents' result items. Backends spell the same field several ways, so each
 * field is read under a list of key names, the first present one winning, and every value is
 * turned into display text here so that no caller ever sees a list, an object or `undefined`.
 */

export type ResultItem = Record<string, unknown>;

/** A plain object (not a list, not null). */
export function isResultItem(value: unknown): value is ResultItem {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The value under the first of `keys` that the item holds (null counts as absent). */
export function firstPresent(item: ResultItem, keys: readonly string[]): unknown {
  for (const key of keys) {
    const value = item[key];
    if (value !== undefined && value !== null) return value;
  }
  return undefined;
}

/**
 * A value as trimmed display text: text as it is, numbers and booleans written out, a list as its
 * non-empty entries joined with `listSeparator`; anything else (objects, absent) is empty.
 */
export function asText(value: unknown, listSeparator = ', '): string {
  if (typeof value === 'string') return value.trim();
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (Array.isArray(value)) {
    return value
      .map((entry) => asText(entry, listSeparator))
      .filter((entry) => entry !== '')
      .join(listSeparator);
  }
  return '';
}

/** The first present field of `keys`, as text. */
export function readText(item: ResultItem, keys: readonly string[], listSeparator?: string): string {
  return asText(firstPresent(item, keys), listSeparator);
}

/** No problem found: the first present validity field, trimmed and lower-cased, is "valid". */
export function isValid(item: ResultItem): boolean {
  const validity = firstPresent(item, ['Validity', 'VALIDITY', 'validity']);
  if (validity === undefined) return false;
  return String(validity).trim().toLowerCase() === 'valid';
}

/** Joins the non-empty parts with a blank line. */
export function joinParts(parts: readonly string[]): string {
  return parts.filter((part) => part.trim() !== '').join('\n\n');
}

/** `label` + `value`, or nothing when the value is empty (so the part is left out). */
export function labelled(label: string, value: string): string {
  return value === '' ? '' : label + value;
}

// "Action 1", "action   2", "ACTION 10": the word, at least one blank, a number.
const ACTION_KEY = /^action\s+(\d+)$/i;

export interface ActionEntry {
  key: string;
  /** The number written in the key. */
  number: number;
  text: string;
}

/** The recommended actions of an "action_plan" item, in key order, skipping empty ones. */
export function actionEntries(item: ResultItem): ActionEntry[] {
  const entries: ActionEntry[] = [];
  for (const [key, value] of Object.entries(item)) {
    const match = ACTION_KEY.exec(key);
    if (!match) continue;
    const text = asText(value, '; ');
    if (text !== '') entries.push({ key, number: Number(match[1]), text });
  }
  return entries;
}

/** Field names of each agent, alternatives in the order they are tried. */
export const FIELDS = {
  missingDesc: {
    sentence: ['Sentence', 'sentence'],
    descriptors: ['Missing_descriptor', 'missing_descriptor'],
  },
  obvious: {
    missingFinding: ['Missing Finding', 'missing_finding'],
    context: ['Clinical Context', 'clinical_context'],
    section: ['Report Section', 'report_section'],
    action: ['Action', 'action'],
  },
  comparison: {
    issue: ['Issue', 'issue'],
    currentFinding: ['Relevant Finding', 'relevant_finding'],
    prior: ['Prior Imaging Summary', 'prior_imaging_summary'],
    action: ['Action', 'action'],
  },
  standard: {
    finding: ['finding'],
    reasoning: ['Reasoning', 'reasoning', 'reason'],
    context: ['Clinical Context', 'clinical_context'],
    comment: ['comment'],
    standard: ['applicable_standard', 'applicable_standards'],
  },
  critical: {
    finding: ['Critical Finding', 'Critical_Finding'],
    section: ['Report Section', 'Report_Section'],
    gap: ['Escalation Gap', 'Escalation_Gap'],
    action: ['action', 'Action'],
  },
  clash: {
    sentence: ['sentence'],
    reason: ['reason'],
    explanation: ['explanation'],
    action: ['action'],
  },
} as const;

/** Whether the "standard_agent" item says the standard was applied (only a real `true` counts). */
export function standardApplied(item: ResultItem): boolean | undefined {
  const value = item.standard_applied;
  return typeof value === 'boolean' ? value : undefined;
}

/** Makes ids unique within one build: a repeated id gets "-2", "-3", ... appended. */
export function uniqueIds(): (id: string) => string {
  const used = new Set<string>();
  return (id) => {
    let candidate = id;
    for (let n = 2; used.has(candidate); n++) candidate = `${id}-${n}`;
    used.add(candidate);
    return candidate;
  };
}
