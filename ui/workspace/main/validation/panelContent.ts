/**
 * What the validation panel shows for a given moment: placeholders while the agents run, an
 * error when the run failed or could not be read, the cards, or the all-clear. Plain logic so the
 * decisions can be tested without rendering.
 */
import type { AgentOutput } from '../../../core/records/types';
import { buildValidationFindings, mainAgentStyle, type ValidationFinding } from '../../../services/validator';

export const VALIDATION_FAILED_TEXT = 'Failed to validate report. Please try again.';

export type PanelContent =
  | { kind: 'validating' }
  | { kind: 'failed'; message: string; unreadable: string[] }
  | { kind: 'all-clear' }
  | { kind: 'all-dismissed'; dismissed: number; unreadable: string[] }
  | { kind: 'findings'; findings: ValidationFinding[]; unreadable: string[] };

export interface PanelInput {
  /** The answer as read by `readValidation`; null when it was not a list. */
  read: ReadValidation | null;
  validating: boolean;
  dismissedIds: readonly string[];
  error?: string | null;
}

/** Every card of an answer (none dismissed) and the agents that could not be read. */
export interface ReadValidation {
  findings: ValidationFinding[];
  unreadable: string[];
}

// These agents never give cards, so an unreadable answer from one of them hides nothing.
const SILENT_AGENTS: ReadonlySet<string> = new Set([
  'expectation_agent',
  'clinical_query_generation',
  'clinical_query_validation',
  'differential_diagnosis',
  'obvious_findings',
  'missed_descriptor',
]);

/**
 * Titles of the agents whose results could not be read (no list of results), in answer order and
 * without repeats. Such an agent is skipped when the cards are built; the panel names it so that
 * a silent skip is not mistaken for "no issues".
 */
export function unreadableAgents(results: readonly unknown[]): string[] {
  const titles: string[] = [];
  for (const output of results) {
    const record = typeof output === 'object' && output !== null ? (output as Record<string, unknown>) : null;
    const name = typeof record?.agent_name === 'string' ? record.agent_name : '';
    if (SILENT_AGENTS.has(name) || Array.isArray(record?.results)) continue;
    const title = mainAgentStyle(name).title;
    if (!titles.includes(title)) titles.push(title);
  }
  return titles;
}

/**
 * Reads an answer once; dismissals are applied later, so dismissing a card does not build (and
 * log) everything again. Null when the results are not a list at all.
 */
export function readValidation(results: unknown): ReadValidation | null {
  if (!Array.isArray(results)) return null;
  return { findings: buildValidationFindings(results as AgentOutput[]), unreadable: unreadableAgents(results) };
}

export function panelContent({ read, validating, dismissedIds, error }: PanelInput): PanelContent {
  if (validating) return { kind: 'validating' };
  const failure = typeof error === 'string' ? error.trim() : '';
  if (!read) return { kind: 'failed', message: failure || VALIDATION_FAILED_TEXT, unreadable: [] };
  const { unreadable } = read;
  if (failure) return { kind: 'failed', message: failure, unreadable };

  // Ids are final once built, so leaving out the dismissed ones is a plain filter.
  const dismissed = new Set(dismissedIds);
  const findings = read.findings.filter((finding) => !dismissed.has(finding.id));
  if (findings.length > 0) return { kind: 'findings', findings, unreadable };
  if (read.findings.length > 0) return { kind: 'all-dismissed', dismissed: read.findings.length, unreadable };
  // Nothing to show, but some agents could not be read: saying "all clear" would be a guess.
  if (unreadable.length > 0) return { kind: 'failed', message: VALIDATION_FAILED_TEXT, unreadable };
  return { kind: 'all-clear' };
}
