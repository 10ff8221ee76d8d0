/**
 * The main window's validation cards: the agents' raw results turned into findings with stable
 * ids, the urgent agents first, dismissed ones removed.
 */
import type { AgentOutput } from '../../core/records/types';
import { EXPECTATION_AGENT, FIRST_AGENTS, LEGACY_AGENTS, mainAgentStyle } from './agents';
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

/** What a clash card shows besides its subject. */
export interface ClashData {
  reason: string;
  sentence: string;
  explanation: string;
}

export interface ValidationFinding {
  /** Agent name, output index and item index joined by "-"; unique within one list. */
  id: string;
  agent_name: string;
  title: string;
  subject: string;
  explanation: string;
  clash?: ClashData;
  /** Position of the agent output in the answer. */
  output_index: number;
  /** Position of the item within the output ("action_plan": the action's number minus one). */
  item_index: number;
}

type Draft = Omit<ValidationFinding, 'id' | 'agent_name' | 'output_index' | 'item_index'> & {
  item_index?: number;
};

function orFallback(text: string, fallback: string): string {
  return text === '' ? fallback : text;
}

function actionPlanFindings(item: ResultItem): Draft[] {
  return actionEntries(item).map((entry) => ({
    title: 'Recommended Action',
    subject: '',
    explanation: entry.text,
    item_index: entry.number - 1,
  }));
}

function clashFinding(item: ResultItem): Draft | null {
  const f = FIELDS.clash;
  const sentence = readText(item, f.sentence);
  const reason = readText(item, f.reason);
  const explanation = readText(item, f.explanation);
  const action = readText(item, f.action, '; ');
  if (!sentence && !reason && !explanation && !action) return null;
  return {
    title: 'Clash Detection',
    subject: orFallback(reason, 'Contradiction Detected'),
    explanation: orFallback(
      joinParts([labelled('Sentence: ', sentence), labelled('Reason: ', reason), explanation, labelled('Action: ', action)]),
      'Contradiction or inconsistency detected in the report.',
    ),
    clash: { reason, sentence, explanation },
  };
}

function missingDescFinding(item: ResultItem): Draft | null {
  if (isValid(item)) return null;
  const f = FIELDS.missingDesc;
  return {
    title: 'Missing Descriptor',
    subject: orFallback(readText(item, f.sentence), 'Descriptor Issue'),
    explanation: orFallback(
      labelled('Missing descriptors: ', readText(item, f.descriptors, ', ')),
      'Some pathology descriptors may be missing from the findings.',
    ),
  };
}

function obviousFinding(item: ResultItem): Draft | null {
  if (isValid(item)) return null;
  const f = FIELDS.obvious;
  return {
    title: 'Obvious Findings',
    subject: orFallback(readText(item, f.missingFinding), 'Expected Finding'),
    explanation: orFallback(
      joinParts([
        labelled('Clinical Context: ', readText(item, f.context)),
        labelled('Report Section: ', readText(item, f.section)),
        labelled('Action: ', readText(item, f.action, '; ')),
      ]),
      'This finding is typically expected in this case.',
    ),
  };
}

function comparisonFinding(item: ResultItem): Draft | null {
  if (isValid(item)) return null;
  const f = FIELDS.comparison;
  return {
    title: 'Comparison Issue',
    subject: orFallback(readText(item, f.issue), 'Prior Comparison'),
    explanation: orFallback(
      joinParts([
        labelled('Current Finding: ', readText(item, f.currentFinding)),
        labelled('Prior Finding: ', readText(item, f.prior)),
        labelled('Action: ', readText(item, f.action, '; ')),
      ]),
      'Prior comparison statement may be incomplete or inaccurate.',
    ),
  };
}

function standardFinding(item: ResultItem): Draft | null {
  if (isValid(item) || standardApplied(item) === true) return null;
  const f = FIELDS.standard;
  return {
    title: 'Standards Issue',
    subject: 'Medical Standards',
    explanation: orFallback(
      joinParts([
        labelled('Finding: ', readText(item, f.finding)),
        labelled('Applicable Standard: ', readText(item, f.standard, ', ')),
        labelled('Clinical Context: ', readText(item, f.context)),
        readText(item, f.reasoning),
        readText(item, f.comment),
      ]),
      'Medical standards may not be properly applied.',
    ),
  };
}

function criticalFinding(item: ResultItem): Draft | null {
  if (isValid(item)) return null;
  const f = FIELDS.critical;
  return {
    title: 'Critical Pathology',
    subject: orFallback(readText(item, f.finding), 'Critical Finding'),
    explanation: orFallback(
      joinParts([
        labelled('Report Section: ', readText(item, f.section)),
        labelled('Escalation Gap: ', readText(item, f.gap)),
        labelled('Action: ', readText(item, f.action, '; ')),
      ]),
      'Critical finding may need escalation.',
    ),
  };
}

const ONE_PER_ITEM: Record<string, (item: ResultItem) => Draft | null> = {
  clash_agent: clashFinding,
  missing_desc_agent: missingDescFinding,
  obvious_agent: obviousFinding,
  comparison_agent: comparisonFinding,
  standard_agent: standardFinding,
  critical_agent: criticalFinding,
};

function draftsOf(agentName: string, item: ResultItem): Draft[] {
  if (agentName === 'action_plan') return actionPlanFindings(item);
  const build = Object.prototype.hasOwnProperty.call(ONE_PER_ITEM, agentName) ? ONE_PER_ITEM[agentName] : undefined;
  const draft = build?.(item);
  return draft ? [draft] : [];
}

function agentNameOf(output: unknown): string {
  if (!isResultItem(output)) return '';
  return typeof output.agent_name === 'string' ? output.agent_name : '';
}

/**
 * The cards of the main window's validation panel, built from the agent outputs in order.
 * Findings of the clinical-query, clash and critical agents come first; within each group the
 * building order stays. Findings whose id is in `dismissedIds` are left out. A malformed output
 * is logged and skipped; the others are still shown.
 */
export function buildValidationFindings(
  outputs: readonly AgentOutput[],
  dismissedIds: Iterable<string> = [],
): ValidationFinding[] {
  const first: ValidationFinding[] = [];
  const rest: ValidationFinding[] = [];
  const unique = uniqueIds();
  (Array.isArray(outputs) ? outputs : []).forEach((output: unknown, outputIndex) => {
    const agentName = agentNameOf(output);
    const results = isResultItem(output) ? output.results : undefined;
    if (agentName === EXPECTATION_AGENT || !Array.isArray(results)) return;
    if (LEGACY_AGENTS.has(agentName)) {
      console.warn(`Legacy agent ${agentName} detected. Consider updating to new agent names.`);
      return;
    }
    let built: ValidationFinding[];
    try {
      built = [];
      results.forEach((item: unknown, itemIndex) => {
        if (!isResultItem(item)) return;
        for (const draft of draftsOf(agentName, item)) {
          const index = draft.item_index ?? itemIndex;
          built.push({
            ...draft,
            id: `${agentName}-${outputIndex}-${index}`,
            agent_name: agentName,
            output_index: outputIndex,
            item_index: index,
          });
        }
      });
    } catch (error) {
      console.error(`Failed to process agent ${agentName}:`, error);
      return;
    }
    (FIRST_AGENTS.has(agentName) ? first : rest).push(...built);
  });
  const dismissed = new Set(dismissedIds);
  // Ids are settled in display order, so a repeated id always gives way to the card shown first.
  return [...first, ...rest]
    .map((finding) => ({ ...finding, id: unique(finding.id) }))
    .filter((finding) => !dismissed.has(finding.id));
}

/** The card's heading: the finding's title, else its agent's. */
export function findingHeading(finding: Pick<ValidationFinding, 'title' | 'agent_name'>): string {
  return finding.title || mainAgentStyle(finding.agent_name).title;
}

/**
 * Card text as Markdown: the agents write line breaks as the two characters backslash and "n";
 * those become real line breaks.
 */
export function toCardMarkdown(text: string): string {
  return text.replaceAll('\\n\\n', '\n\n').replaceAll('\\n', '\n');
}

/**
 * How a card shows its texts: "small-subject" the subject in small type, then the explanation;
 * "explanation-only"; "clash" the clash reason in bold, its sentence in small type, then its
 * explanation; "small-explanation" the subject, then the explanation in small type.
 */
export type CardLayout = 'small-subject' | 'explanation-only' | 'clash' | 'small-explanation';

export function cardLayout(agentName: string): CardLayout {
  switch (agentName) {
    case 'missing_desc_agent':
      return 'small-subject';
    case 'action_plan':
    case 'standard_agent':
      return 'explanation-only';
    case 'clash_agent':
      return 'clash';
    default:
      return 'small-explanation';
  }
}
