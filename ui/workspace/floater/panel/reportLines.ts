/**
 * The report body of the floating panel as HTML: one block per line, a title line, section
 * headers, tables, lines changed or removed by a regeneration, and validation flags.
 */
import { isPanelHeaderLine, placeFlags, type LineFlags, type ValidationFlag } from '../../../services/validator';
import { isGarbledLine } from './normalizeReportText';

/** Escapes text for HTML content and attribute values. */
export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

/** Escaped text with each run between double asterisks drawn bold. */
export function withBoldRuns(text: string): string {
  return escapeHtml(text).replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>');
}

/** A bullet at the start of a body line, with the indentation before it and the space after it. */
export const BODY_BULLET = /^\s*[•‣◦·*+-]\s+/;

export function removeBullet(line: string): string {
  return line.replace(BODY_BULLET, '');
}

/**
 * An impression sentence with closing punctuation: unchanged when it already ends in ". ! ? : ;"
 * (also just before a closing double asterisk), a full stop put before a closing double asterisk,
 * else a full stop appended. An empty line stays empty.
 */
export function withClosingPunctuation(line: string): string {
  const text = line.replace(/\s+$/, '');
  if (text.trim() === '') return text;
  if (/[.!?:;](\*\*)?$/.test(text)) return text;
  if (text.endsWith('**') && text.length > 2) return `${text.slice(0, -2)}.**`;
  return `${text}.`;
}

/** "Label: text", where the label starts with a capital and has at most 31 plain characters. */
const LABEL_LINE = /^(\s*)([A-Z][A-Za-z0-9 /&()-]{0,30}):(.*)$/;

/** A body line as HTML: its label in bold (unless the line starts bold already) and its bold runs. */
export function bodyLineHtml(line: string, labelTag = '<strong class="report-line-label">'): string {
  const label = line.trimStart().startsWith('**') ? null : LABEL_LINE.exec(line);
  if (!label) return withBoldRuns(line);
  const close = `</${labelTag.slice(1).split(/[\s>]/)[0]}>`;
  return `${escapeHtml(label[1])}${labelTag}${escapeHtml(label[2])}:${close}${withBoldRuns(label[3])}`;
}

/** The name a header line stands for: trimmed, without one trailing colon, upper case. */
export function sectionName(line: string): string {
  const trimmed = line.trim();
  return (trimmed.endsWith(':') ? trimmed.slice(0, -1) : trimmed).trim().toUpperCase();
}

const IMPRESSION_SECTIONS: ReadonlySet<string> = new Set(['IMPRESSION', 'CONCLUSION']);

export function isImpressionSection(name: string): boolean {
  return IMPRESSION_SECTIONS.has(name);
}

// ---- Tables ----------------------------------------------------------------------------------------

function barPieces(trimmed: string): string[] {
  return trimmed
    .replace(/^\|/, '')
    .replace(/\|$/, '')
    .split('|')
    .map((piece) => piece.trim());
}

function spacedPieces(trimmed: string): string[] {
  return trimmed.split(/\s{2,}/).map((piece) => piece.trim());
}

const nonEmpty = (cells: string[]) => cells.filter((cell) => cell !== '');

function isBarRow(trimmed: string): boolean {
  return trimmed.includes('|') && nonEmpty(barPieces(trimmed)).length >= 2;
}

function isSpacedRow(trimmed: string): boolean {
  return /\S\s{3,}\S/.test(trimmed) && nonEmpty(spacedPieces(trimmed)).length >= 2;
}

/**
 * A table row: at least two non-empty cells between bars, or two non-blank characters three or
 * more spaces apart that split on runs of two or more spaces into at least two cells.
 */
export function isTableRow(line: string): boolean {
  const trimmed = line.trim();
  return trimmed !== '' && (isBarRow(trimmed) || isSpacedRow(trimmed));
}

/** The cells of a table row, trimmed. */
export function tableCells(line: string): string[] {
  const trimmed = line.trim();
  return trimmed.includes('|') ? barPieces(trimmed) : spacedPieces(trimmed);
}

const HEADER_CELLS: ReadonlySet<string> = new Set(['site', 'subsite', 'involvement', 'finding', 'measurement', 'region']);

function rowKey(cells: string[]): string {
  return nonEmpty(cells)
    .map((cell) => cell.toLowerCase().replace(/[^a-z0-9]/g, ''))
    .filter((cell) => cell !== '')
    .join('\u0001');
}

/**
 * The rows of a table as drawn: duplicates merged (the fuller row in the first one's place), rows
 * without any letter or digit dropped, a row that reads like a header moved to the top, and every
 * row brought to the longest row's column count.
 */
export function arrangeTableRows(lines: readonly string[]): string[][] {
  const rows: string[][] = [];
  const indexOfKey = new Map<string, number>();
  for (const line of lines) {
    const cells = tableCells(line);
    const key = rowKey(cells);
    if (key === '') continue;
    const earlier = indexOfKey.get(key);
    if (earlier === undefined) {
      indexOfKey.set(key, rows.length);
      rows.push(cells);
    } else if (nonEmpty(cells).length > nonEmpty(rows[earlier]).length) {
      rows[earlier] = cells;
    }
  }
  const headerIndex = rows.findIndex((cells, i) => i > 0 && cells.some((cell) => HEADER_CELLS.has(cell.toLowerCase())));
  if (headerIndex > 0) rows.unshift(...rows.splice(headerIndex, 1));

  const columns = Math.max(0, ...rows.map((cells) => cells.length));
  return rows.map((cells) => {
    if (cells.length >= columns) return cells.slice(0, columns);
    const padding = Array<string>(columns - cells.length).fill('');
    if (cells.length <= 1) return [...cells, ...padding];
    return [...cells.slice(0, -1), ...padding, cells[cells.length - 1]];
  });
}

function tableHtml(lines: readonly string[]): string {
  const rows = arrangeTableRows(lines);
  if (rows.length === 0) return '';
  const cells = (row: string[], tag: 'th' | 'td') => row.map((cell) => `<${tag}>${escapeHtml(cell)}</${tag}>`).join('');
  const head = `<thead><tr>${cells(rows[0], 'th')}</tr></thead>`;
  const body = rows.length > 1 ? `<tbody>${rows.slice(1).map((row) => `<tr>${cells(row, 'td')}</tr>`).join('')}</tbody>` : '';
  return `<table class="report-table">${head}${body}</table>`;
}

// ---- The body --------------------------------------------------------------------------------------

/**
 * A per-line cache: a report that streams in is drawn again at every step, and its lines, once
 * there, read the same each time. Past `limit` entries the cache starts afresh rather than grow.
 */
function lineCache<T>(compute: (line: string) => T, limit = 4_000): (line: string) => T {
  const known = new Map<string, T>();
  return (line) => {
    const hit = known.get(line);
    if (hit !== undefined) return hit;
    const value = compute(line);
    if (known.size >= limit) known.clear();
    known.set(line, value);
    return value;
  };
}

/** What the walk needs to know of a line on its own. */
interface LineFacts {
  tableRow: boolean;
  garbled: boolean;
  header: boolean;
}

const factsOf = lineCache<LineFacts>((line) => ({
  tableRow: isTableRow(line),
  garbled: isGarbledLine(line),
  header: isPanelHeaderLine(line),
}));
const cachedBodyLineHtml = lineCache((line) => bodyLineHtml(line));
const cachedBoldRuns = lineCache(withBoldRuns);

function flagAttributes(placed: LineFlags | undefined): { classes: string[]; attribute: string } {
  if (!placed) return { classes: [], attribute: '' };
  return {
    classes: ['report-flag-line', `report-flag-${placed.color}`],
    attribute: ` data-flag-id="${escapeHtml(placed.ids)}"`,
  };
}

/** A line the meaning-change guard points at: its class and the ids of its findings. */
function withGuard(flagged: { classes: string[]; attribute: string }, guardIds: string | undefined) {
  if (!guardIds) return flagged;
  return {
    classes: [...flagged.classes, 'report-guard-line'],
    attribute: `${flagged.attribute} data-guard-id="${escapeHtml(guardIds)}"`,
  };
}

function block(classes: string[], attribute: string, inner: string): string {
  return `<div class="${classes.join(' ')}"${attribute}>${inner}</div>`;
}

const BLANK_LINE_BLOCK = '<div class="report-blank-line"><br></div>';

/**
 * The report body as a list of HTML blocks, one element each (a line, or a whole table), in
 * order. A line that did not change draws as the same block, so a drawing can keep the elements
 * of the blocks it already shows. `regeneratingSections` are section names; `added` and `removed`
 * hold trimmed lines; flags are placed on the lines they belong to.
 */
export function renderReportBlocks(
  text: string,
  regeneratingSections: readonly string[],
  added: readonly string[],
  removed: readonly string[],
  flags: readonly ValidationFlag[],
  guardLines?: ReadonlyMap<number, string>,
): string[] {
  if (!text) return [];
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  const placed = flags.length > 0 ? placeFlags(lines.join('\n'), flags) : new Map<number, LineFlags>();
  const regenerating = new Set(regeneratingSections.map((name) => sectionName(name)));
  const addedSet = new Set(added);
  const removedSet = new Set(removed);

  const html: string[] = [];
  let headerSeen = false;
  let titleTaken = false;
  let inImpression = false;

  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    const facts = factsOf(line);
    if (facts.tableRow && i + 1 < lines.length && factsOf(lines[i + 1]).tableRow) {
      let end = i;
      while (end + 1 < lines.length && factsOf(lines[end + 1]).tableRow) end += 1;
      html.push(tableHtml(lines.slice(i, end + 1)));
      i = end;
      continue;
    }
    if (facts.garbled) continue;
    const trimmed = line.trim();
    const flagged = withGuard(flagAttributes(placed.get(i)), guardLines?.get(i));

    if (facts.header) {
      const name = sectionName(line);
      headerSeen = true;
      inImpression = isImpressionSection(name);
      const classes = ['report-section-header'];
      if (regenerating.has(name)) classes.push('regenerating-section-header');
      html.push(block([...classes, ...flagged.classes], flagged.attribute, escapeHtml(trimmed)));
      continue;
    }
    if (trimmed === '') {
      html.push(BLANK_LINE_BLOCK);
      continue;
    }
    if (!headerSeen && !titleTaken) {
      titleTaken = true;
      html.push(block(['report-title-line', ...flagged.classes], flagged.attribute, cachedBoldRuns(trimmed)));
      continue;
    }

    let content = removeBullet(line).replace(/\s+$/, '');
    if (inImpression) content = withClosingPunctuation(content);
    const inner = cachedBodyLineHtml(content);
    if (removedSet.has(trimmed)) {
      html.push(block(['report-body-line', 'removed-line'], '', inner));
      continue;
    }
    const classes = ['report-body-line'];
    if (addedSet.has(trimmed)) classes.push('changed-line');
    html.push(block([...classes, ...flagged.classes], flagged.attribute, inner));
  }
  return html;
}

/** The report body as one HTML text (the blocks of `renderReportBlocks`, joined). */
export function renderReportLines(
  text: string,
  regeneratingSections: readonly string[],
  added: readonly string[],
  removed: readonly string[],
  flags: readonly ValidationFlag[],
): string {
  return renderReportBlocks(text, regeneratingSections, added, removed, flags).join('');
}
