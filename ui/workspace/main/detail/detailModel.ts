/**
 * The report view's rules that do not draw anything: version rows, titles, when the view counts
 * as unsaved, which validation results the results button counts, and the stream preview's cut
 * before the diagnostic tags.
 */
import type { AgentOutput, ReportVersion } from '../../../core/records/types';
import { versionText } from '../../../core/records/display';
import { countWords } from '../../report/ReportEditor';
import { parseReportText, serializeReport } from '../../report/reportDocument';
import { isSectionHeaderLine } from '../../report/sections';
import type { ArchiveRow } from '../archiveRow';

/** One row of the version list. */
export interface VersionEntry {
  id: number;
  version_id: number;
  version_number: number;
  template_id: number | null;
  created_at: string;
  updated_at: string;
  content: string;
  word_count: number;
}

export function toVersionEntry(version: ReportVersion): VersionEntry {
  const content = versionText(version);
  return {
    id: version.version_id,
    version_id: version.version_id,
    version_number: version.version_number,
    template_id: version.template_id ?? null,
    created_at: version.created_at,
    updated_at: version.updated_at,
    content,
    word_count: countWords(content),
  };
}

const TITLE_FROM_TRANSCRIPT = 50;

/** The header's title: the report's title, its study name, the start of the transcript, else "Untitled Report". */
export function detailTitle(report: Pick<ArchiveRow, 'title' | 'study_name' | 'transcript'>): string {
  return report.title || report.study_name || (report.transcript ?? '').slice(0, TITLE_FROM_TRANSCRIPT) || 'Untitled Report';
}

/** The id the backend knows the report by. */
export function reportIdOf(report: Pick<ArchiveRow, 'report_id' | 'id'>): number {
  return report.report_id || report.id;
}

/**
 * The report text as the editor would save it. Stored text has bare header lines while a saved
 * document carries "## " before them, so texts are compared in this form, never as written.
 */
export function canonicalText(text: string): string {
  return serializeReport(parseReportText(text));
}

/** Unsaved: the latest version is edited, a saved text exists, and the document says something else. */
export function isUnsaved(viewing: boolean, savedCanonical: string | null, documentText: string): boolean {
  return !viewing && savedCanonical !== null && documentText !== savedCanonical;
}

const MARKDOWN_HEADING = /^\s*#{1,6}\s+(.*)$/;

/**
 * The text with Markdown heading marks taken off header lines ("## FINDINGS:" becomes
 * "FINDINGS:"), so that sections are found by name as the regeneration stream names them.
 */
export function withBareHeaders(text: string): string {
  return text
    .split('\n')
    .map((line) => {
      const match = MARKDOWN_HEADING.exec(line);
      return match && isSectionHeaderLine(match[1]) ? match[1].trim() : line;
    })
    .join('\n');
}

const VALIDITY_AGENTS = new Set(['comparison_agent', 'missing_desc_agent', 'obvious_agent']);

function isValid(value: unknown): boolean {
  return typeof value === 'string' && value.toLowerCase() === 'valid';
}

/** Whether the results button counts one result of an agent. */
function counts(agent: string, result: Record<string, unknown>): boolean {
  if (VALIDITY_AGENTS.has(agent)) return !isValid(result.Validity ?? result.validity);
  if (agent === 'standard_agent') {
    const validity = result.Validity ?? result.VALIDITY ?? result.validity;
    return !isValid(validity) && result.standard_applied !== true;
  }
  return true;
}

/**
 * The number on the results button: every result except valid ones of the validity agents,
 * standard results that are valid or whose standard was applied, and dismissed ones (by the
 * agent name, the group index and the result index joined by "-").
 */
export function countOpenResults(groups: readonly AgentOutput[], dismissed: readonly string[]): number {
  const hidden = new Set(dismissed);
  let total = 0;
  groups.forEach((group, g) => {
    if (!Array.isArray(group.results)) return;
    group.results.forEach((result, r) => {
      if (hidden.has(`${group.agent_name}-${g}-${r}`)) return;
      if (typeof result === 'object' && result !== null && !counts(group.agent_name, result)) return;
      total += 1;
    });
  });
  return total;
}

const MARKER = 'DIAGNOSTIC_TAGS';
/** A blank line, then DIAGNOSTIC, an optional underscore and TAGS, then a colon or white space. */
const TAGS_BLOCK = /\n[ \t]*\n[ \t]*DIAGNOSTIC_?TAGS(?=[:\s])/i;
/** A blank line followed by what could still become the marker once more text arrives. */
const PARTIAL_TAIL = /\n[ \t]*\n[ \t]*([A-Z_]*)$/i;

/**
 * The part of a streamed report that may be shown: everything before the diagnostic tags block.
 * While the text is still arriving, a tail that could be the start of the marker is held back
 * too, so not even its first letters flash on screen.
 */
export function visiblePreview(text: string, complete = false): string {
  const found = TAGS_BLOCK.exec(text);
  if (found) return text.slice(0, found.index);
  if (complete) return text;
  const tail = PARTIAL_TAIL.exec(text);
  if (tail) {
    const word = tail[1].toUpperCase();
    if (MARKER.startsWith(word) || MARKER.replace('_', '').startsWith(word)) return text.slice(0, tail.index);
  }
  return text;
}

/** The toast after saving as a new version: its label, else "Draft " and its number. */
export function savedAsMessage(version: Pick<ReportVersion, 'version_label' | 'version_number'>): string {
  return `Saved as ${version.version_label || `Draft ${version.version_number}`}`;
}

/** An error's message, or the fallback when it has none. */
export function messageOf(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === 'string' && error) return error;
  return fallback;
}

/** The Regenerate button's tooltip. */
export function regenerateTooltip(viewing: boolean, panelOpen: boolean): string {
  if (viewing) return 'Go back to current version to regenerate';
  return panelOpen ? 'Close Regenerate Panel' : 'Regenerate Report';
}

/** The instruction box's placeholder. */
export function instructionPlaceholder(state: {
  initializing: boolean;
  recording: boolean;
  regenerating: boolean;
  hasHistory: boolean;
}): string {
  if (state.initializing) return 'Initializing microphone...';
  if (state.recording) return 'Listening...';
  if (state.regenerating) return 'Regenerating...';
  return state.hasHistory ? 'Speak or type changes to regenerate report...' : 'Press record to start or type here...';
}

/** "Original" for the first instruction, then "Update 1", "Update 2", …. */
export function historyLabel(index: number): string {
  return index === 0 ? 'Original' : `Update ${index}`;
}
