/**
 * The section rules of QC review: reading the known headers of a pasted report, writing a report
 * back from sections, committing an edit run with its rejections, and what each section of a
 * result shows.
 */
import type { QcEditResult, QcSection } from '../../../services/qc';

/** The section names QC recognises, in the order a composed report lists them. */
export const QC_SECTION_NAMES = [
  'CLINICAL INDICATION',
  'HISTORY',
  'TECHNIQUE',
  'PROTOCOL',
  'VIEW',
  'FINDINGS',
  'OBSERVATIONS',
  'CONCLUSION',
  'IMPRESSION',
  'ADVICE',
] as const;

/** Pairs of names that stand in for each other when a body is looked up. */
const ALIASES: Record<string, string> = {
  FINDINGS: 'OBSERVATIONS',
  OBSERVATIONS: 'FINDINGS',
  CONCLUSION: 'IMPRESSION',
  IMPRESSION: 'CONCLUSION',
  TECHNIQUE: 'PROTOCOL',
  PROTOCOL: 'TECHNIQUE',
  HISTORY: 'CLINICAL INDICATION',
  'CLINICAL INDICATION': 'HISTORY',
};

const HEADER = new RegExp(
  `^(${QC_SECTION_NAMES.map((name) => name.replace(' ', '\\s+')).join('|')})\\s*:?$`,
  'i',
);

/** The known name a line is the header of, in capitals, or null. */
function headerOf(line: string): string | null {
  const match = HEADER.exec(line.trim());
  return match ? match[1].toUpperCase().replace(/\s+/g, ' ') : null;
}

/** The few texts last split; the section views of one result split the same two texts over and over. */
const recent = new Map<string, Map<string, string>>();
const RECENT_LIMIT = 4;

/**
 * Maps each known header (in capitals) to the trimmed lines after it up to the next header.
 * Lines before the first header are ignored; a repeated header keeps its last body.
 */
export function splitKnownSections(text: string): Map<string, string> {
  const cached = recent.get(text);
  if (cached) return new Map(cached);
  const sections = new Map<string, string>();
  let current: string | null = null;
  let lines: string[] = [];
  const close = () => {
    if (current !== null) sections.set(current, lines.join('\n').trim());
  };
  for (const line of text.split(/\r\n|\r|\n/)) {
    const header = headerOf(line);
    if (header !== null) {
      close();
      // A repeated header starts over, so the last body wins.
      sections.delete(header);
      current = header;
      lines = [];
    } else if (current !== null) {
      lines.push(line);
    }
  }
  close();
  if (recent.size >= RECENT_LIMIT) recent.delete(recent.keys().next().value as string);
  recent.set(text, sections);
  return new Map(sections);
}

/** The body of `name`, else of its alias; the first non-empty one, or undefined. */
export function findSectionBody(sections: Map<string, string>, name: string): string | undefined {
  const key = name.trim().toUpperCase();
  for (const candidate of [key, ALIASES[key]]) {
    if (candidate === undefined) continue;
    const body = sections.get(candidate);
    if (body !== undefined && body !== '') return body;
  }
  return undefined;
}

const ORDER = new Map<string, number>(QC_SECTION_NAMES.map((name, index) => [name, index]));

/**
 * Writes sections as "NAME:" and the body on the next line, the known names first in their fixed
 * order, then the others as given, separated by blank lines.
 */
export function composeQcReport(sections: { name: string; body: string }[]): string {
  const rank = (name: string) => ORDER.get(name.trim().toUpperCase()) ?? QC_SECTION_NAMES.length;
  return sections
    .map((section, index) => ({ section, index }))
    .sort((a, b) => rank(a.section.name) - rank(b.section.name) || a.index - b.index)
    .map(({ section }) => (section.body === '' ? `${section.name}:` : `${section.name}:\n${section.body}`))
    .join('\n\n');
}

/**
 * Commits a run: each changed section whose change is rejected gets its body back from the
 * working source and counts as unchanged; when the source has no body for it, the change stays.
 */
export function commitIteration(
  result: QcEditResult,
  rejected: ReadonlySet<string>,
  workingSource: string,
): { sections: QcSection[]; text: string } {
  const source = splitKnownSections(workingSource);
  const sections = result.sections.map((section) => {
    if (!section.changed || !rejected.has(section.name)) return { ...section };
    const prior = findSectionBody(source, section.name);
    return prior === undefined ? { ...section } : { name: section.name, body: prior, changed: false };
  });
  return { sections, text: composeQcReport(sections) };
}

export interface QcReviewTexts {
  originalSourceReport: string;
  sourceReport: string;
  rejectedSections: ReadonlySet<string>;
}

export interface QcSectionView {
  /** The body of this section in the first paste (aliases count). */
  firstPasteBody?: string;
  /** The body before this run: from the working source, else the first paste. */
  priorBody?: string;
  changedFromFirstPaste: boolean;
  canReject: boolean;
  rejected: boolean;
  shownBody: string;
}

/** What one section of a result shows. A rejection counts only where it can apply. */
export function sectionView(section: QcSection, review: QcReviewTexts): QcSectionView {
  const firstPasteBody = findSectionBody(splitKnownSections(review.originalSourceReport), section.name);
  const priorBody = findSectionBody(splitKnownSections(review.sourceReport), section.name) ?? firstPasteBody;
  const canReject = section.changed && priorBody !== undefined;
  const rejected = canReject && review.rejectedSections.has(section.name);
  return {
    firstPasteBody,
    priorBody,
    changedFromFirstPaste: firstPasteBody !== undefined && firstPasteBody.trim() !== section.body.trim(),
    canReject,
    rejected,
    shownBody: rejected && priorBody !== undefined ? priorBody : section.body,
  };
}

/** One section as copied: the shown body, after "NAME:" and a line break when headers are on. */
export function sectionCopyText(name: string, body: string, withHeaders: boolean): string {
  return withHeaders ? `${name}:\n${body}` : body;
}

/** Every section with its shown body, with or without headers, separated by blank lines. */
export function copyAllText(sections: QcSection[], review: QcReviewTexts, withHeaders: boolean): string {
  return sections
    .map((section) => sectionCopyText(section.name, sectionView(section, review).shownBody, withHeaders))
    .join('\n\n');
}
