/**
 * The floating panel's inline flags: the agents' raw results turned into flags, and the flags
 * placed on the lines of the report text (a matching line, else a section header).
 */
import type { AgentOutput } from '../../core/records/types';
import { EXPECTATION_AGENT, flagAgentStyle, mostSevereColor, type FlagColor } from './agents';
import {
  FIELDS,
  actionEntries,
  isResultItem,
  isValid,
  joinParts,
  labelled,
  readText,
  standardApplied,
  uniqueIds,
  type ResultItem,
} from './fields';

export interface ValidationFlag {
  id: string;
  agentName: string;
  title: string;
  color: FlagColor;
  /** Text to find in the report. */
  sentence: string;
  /** Where the flag goes when the sentence is not found. */
  section: string;
  summary: string;
  reasoning: string;
}

type Draft = Pick<ValidationFlag, 'sentence' | 'summary' | 'reasoning'> & { section?: string; idSuffix?: string };

function orFallback(text: string, fallback: string): string {
  return text === '' ? fallback : text;
}

function clashFlag(item: ResultItem): Draft {
  const reason = readText(item, ['reason']);
  const explanation = readText(item, ['explanation']);
  return {
    sentence: readText(item, ['sentence', 'Sentence']),
    summary: orFallback(reason || explanation, 'Contradiction between findings and impression.'),
    reasoning: joinParts([labelled('Reason: ', reason), explanation, labelled('Action: ', readText(item, ['action'], '; '))]),
  };
}

function missingDescFlag(item: ResultItem): Draft | null {
  if (isValid(item)) return null;
  const f = FIELDS.missingDesc;
  const descriptors = readText(item, f.descriptors, ', ');
  return {
    sentence: readText(item, f.sentence),
    summary: orFallback(labelled('Missing: ', descriptors), 'Pathology descriptors may be missing.'),
    reasoning: orFallback(labelled('Missing descriptors: ', descriptors), 'Some pathology descriptors may be missing.'),
  };
}

function obviousFlag(item: ResultItem): Draft | null {
  if (isValid(item)) return null;
  const f = FIELDS.obvious;
  const missing = readText(item, f.missingFinding);
  return {
    sentence: readText(item, f.section),
    summary: orFallback(missing, 'An expected finding appears to be missing.'),
    reasoning: joinParts([
      missing,
      labelled('Clinical Context: ', readText(item, f.context)),
      labelled('Action: ', readText(item, f.action, '; ')),
    ]),
  };
}

function comparisonFlag(item: ResultItem): Draft | null {
  if (isValid(item)) return null;
  const f = FIELDS.comparison;
  const issue = readText(item, f.issue);
  return {
    sentence: readText(item, f.currentFinding),
    summary: orFallback(issue, 'Prior comparison statement may be incomplete.'),
    reasoning: joinParts([
      issue,
      labelled('Prior Finding: ', readText(item, f.prior)),
      labelled('Action: ', readText(item, f.action, '; ')),
    ]),
  };
}

function standardFlag(item: ResultItem): Draft | null {
  if (isValid(item) && standardApplied(item) !== false) return null;
  const f = FIELDS.standard;
  const standard = readText(item, f.standard, ', ');
  const reasoning = readText(item, f.reasoning);
  return {
    sentence: readText(item, f.finding),
    summary: standard ? `${standard} not applied` : orFallback(reasoning, 'An applicable grading standard is missing.'),
    reasoning: orFallback(
      joinParts([
        labelled('Applicable Standard: ', standard),
        labelled('Clinical Context: ', readText(item, f.context)),
        reasoning,
      ]),
      'Medical standards may not be properly applied.',
    ),
  };
}

function criticalFlag(item: ResultItem): Draft | null {
  if (isValid(item)) return null;
  const f = FIELDS.critical;
  const finding = readText(item, f.finding);
  return {
    sentence: readText(item, f.section),
    summary: orFallback(finding, 'A critical finding may need escalation.'),
    reasoning: joinParts([
      finding,
      labelled('Escalation Gap: ', readText(item, f.gap)),
      labelled('Action: ', readText(item, f.action, '; ')),
    ]),
    section: 'IMPRESSION',
  };
}

function actionPlanFlags(item: ResultItem): Draft[] {
  return actionEntries(item).map((entry, k) => ({
    sentence: '',
    summary: entry.text,
    reasoning: entry.text,
    section: 'ADVICE',
    idSuffix: `-${k}`,
  }));
}

const ONE_PER_ITEM: Record<string, (item: ResultItem) => Draft | null> = {
  clash_agent: clashFlag,
  missing_desc_agent: missingDescFlag,
  obvious_agent: obviousFlag,
  comparison_agent: comparisonFlag,
  standard_agent: standardFlag,
  critical_agent: criticalFlag,
};

function draftsOf(agentName: string, item: ResultItem): Draft[] {
  if (agentName === 'action_plan') return actionPlanFlags(item);
  const build = Object.prototype.hasOwnProperty.call(ONE_PER_ITEM, agentName) ? ONE_PER_ITEM[agentName] : undefined;
  const draft = build?.(item);
  return draft ? [draft] : [];
}

/**
 * The floating panel's flags, over the agent outputs in order. Agents without flag rules (the
 * expectation agent, older agent names, unknown ones) add nothing; a flag with neither a sentence
 * nor a reasoning is dropped. A malformed output is logged and skipped; the others still count.
 */
export function buildValidationFlags(outputs: readonly AgentOutput[]): ValidationFlag[] {
  const flags: ValidationFlag[] = [];
  const unique = uniqueIds();
  (Array.isArray(outputs) ? outputs : []).forEach((output: unknown, outputIndex) => {
    if (!isResultItem(output)) return;
    const agentName = typeof output.agent_name === 'string' ? output.agent_name : '';
    const results = output.results;
    if (agentName === EXPECTATION_AGENT || !Array.isArray(results)) return;
    const style = flagAgentStyle(agentName);
    try {
      const built: ValidationFlag[] = [];
      results.forEach((item: unknown, itemIndex) => {
        if (!isResultItem(item)) return;
        for (const draft of draftsOf(agentName, item)) {
          if (draft.sentence.trim() === '' && draft.reasoning.trim() === '') continue;
          built.push({
            id: `${agentName}-${outputIndex}-${itemIndex}${draft.idSuffix ?? ''}`,
            agentName,
            title: style.title,
            color: style.color,
            sentence: draft.sentence,
            section: draft.section ?? 'FINDINGS',
            summary: draft.summary,
            reasoning: draft.reasoning,
          });
        }
      });
      flags.push(...built);
    } catch (error) {
      console.error(`Failed to process agent ${agentName}:`, error);
    }
  });
  return flags.map((flag) => ({ ...flag, id: unique(flag.id) }));
}

// ---- Placing the flags on report lines ----------------------------------------------------------

/**
 * The floating panel's header test: a trimmed line of at least 3 characters (colon included)
 * that, without one trailing colon, is upper case, has a letter A–Z and consists of A–Z, white
 * space and "/", ":", "&", "-", "(", ")".
 */
export function isPanelHeaderLine(line: string): boolean {
  const trimmed = line.trim();
  if (trimmed.length < 3) return false;
  const name = trimmed.endsWith(':') ? trimmed.slice(0, -1) : trimmed;
  return name === name.toUpperCase() && /[A-Z]/.test(name) && /^[A-Z\s/:&\-()]+$/.test(name);
}

function headerName(line: string): string {
  const trimmed = line.trim();
  return (trimmed.endsWith(':') ? trimmed.slice(0, -1) : trimmed).trim().toUpperCase();
}

/** Lower case, only a–z, digits and single spaces, trimmed. */
export function normalizeForMatch(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9 ]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

/** Whether a flag's (normalised) sentence belongs to a (normalised) report line. */
export function sentenceMatchesLine(sentence: string, line: string): boolean {
  if (sentence.length < 6 || line === '') return false;
  return line.includes(sentence) || (line.length >= 12 && sentence.includes(line));
}

const FALLBACK_HEADERS: Record<string, readonly string[]> = {
  ADVICE: ['ADVICE', 'IMPRESSION', 'CONCLUSION', 'FINDINGS', 'OBSERVATIONS'],
  IMPRESSION: ['IMPRESSION', 'CONCLUSION', 'ADVICE', 'FINDINGS', 'OBSERVATIONS'],
};
const DEFAULT_FALLBACK = ['FINDINGS', 'OBSERVATIONS', 'IMPRESSION', 'CONCLUSION'];

/** The flags on one line of the report. */
export interface LineFlags {
  flags: ValidationFlag[];
  /** The most severe colour among them. */
  color: FlagColor;
  /** Their ids joined by ",". */
  ids: string;
}

/**
 * Which flags go on which line of `text` (split at line breaks; keys are line indexes). A flag
 * goes on every non-blank, non-header line that its sentence matches; a flag that matches no line
 * goes on the header of its section (the last header of the first name present in the section's
 * list), else on the first non-blank non-header line, else on the first line.
 */
export function placeFlags(
  text: string,
  flags: readonly ValidationFlag[],
  isHeader: (line: string) => boolean = isPanelHeaderLine,
): Map<number, LineFlags> {
  const lines = text.split('\n');
  const headers = lines.map((line) => isHeader(line));
  const normalized = lines.map((line, i) => (headers[i] || line.trim() === '' ? '' : normalizeForMatch(line)));
  const lastHeaderOf = new Map<string, number>();
  headers.forEach((header, i) => {
    if (header) lastHeaderOf.set(headerName(lines[i]), i);
  });
  const firstContent = lines.findIndex((line, i) => !headers[i] && line.trim() !== '');

  const byLine = new Map<number, ValidationFlag[]>();
  const attach = (index: number, flag: ValidationFlag) => {
    const list = byLine.get(index);
    if (list) list.push(flag);
    else byLine.set(index, [flag]);
  };

  for (const flag of flags) {
    const sentence = normalizeForMatch(flag.sentence);
    let placed = false;
    normalized.forEach((line, i) => {
      if (sentenceMatchesLine(sentence, line)) {
        attach(i, flag);
        placed = true;
      }
    });
    if (placed) continue;
    const names = FALLBACK_HEADERS[flag.section.trim().toUpperCase()] ?? DEFAULT_FALLBACK;
    const header = names.map((name) => lastHeaderOf.get(name)).find((index) => index !== undefined);
    attach(header ?? (firstContent >= 0 ? firstContent : 0), flag);
  }

  const placed = new Map<number, LineFlags>();
  for (const index of [...byLine.keys()].sort((a, b) => a - b)) {
    const list = byLine.get(index)!;
    placed.set(index, {
      flags: list,
      color: mostSevereColor(list.map((flag) => flag.color)),
      ids: list.map((flag) => flag.id).join(','),
    });
  }
  return placed;
}
