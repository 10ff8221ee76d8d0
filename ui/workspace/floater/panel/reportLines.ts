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

function flagAttributes(placed: LineFlags | undefined): { classes: string[]; attribute: string } {
  if (!placed) return { classes: [], attribute: '' };
  return {
    classes: ['report-flag-line', `report-flag-${placed.color}`],
    attribute: ` data-flag-id="${escapeHtml(placed.ids)}"`,
  };
}

function block(classes: string[], attribute: string, inner: string): string {
  return `<div class="${classes.join(' ')}"${attribute}>${inner}</div>`;
}

/**
 * The report body as HTML. `regeneratingSections` are section names; `added` and `removed` hold
 * trimmed lines; flags are placed on the lines they belong to.
 */
export function renderReportLines(
  text: string,
  regeneratingSections: readonly string[],
  added: readonly string[],
  removed: readonly string[],
  flags: readonly ValidationFlag[],
): string {
  if (!text) return '';
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  const placed = placeFlags(lines.join('\n'), flags);
  const regenerating = new Set(regeneratingSections.map((name) => sectionName(name)));
  const addedSet = new Set(added);
  const removedSet = new Set(removed);

  const html: string[] = [];
  let headerSeen = false;
  let titleTaken = false;
  let inImpression = false;

  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (isTableRow(line) && i + 1 < lines.length && isTableRow(lines[i + 1])) {
      let end = i;
      while (end + 1 < lines.length && isTableRow(lines[end + 1])) end += 1;
      html.push(tableHtml(lines.slice(i, end + 1)));
      i = end;
      continue;
    }
    if (isGarbledLine(line)) continue;
    const trimmed = line.trim();
    const flagged = flagAttributes(placed.get(i));

    if (isPanelHeaderLine(line)) {
      const name = sectionName(line);
      headerSeen = true;
      inImpression = isImpressionSection(name);
      const classes = ['report-section-header'];
      if (regenerating.has(name)) classes.push('regenerating-section-header');
      html.push(block([...classes, ...flagged.classes], flagged.attribute, escapeHtml(trimmed)));
      continue;
    }
    if (trimmed === '') {
      html.push('<div class="report-blank-line"><br></div>');
      continue;
    }
    if (!headerSeen && !titleTaken) {
      titleTaken = true;
      html.push(block(['report-title-line', ...flagged.classes], flagged.attribute, withBoldRuns(trimmed)));
      continue;
    }

    let content = removeBullet(line).replace(/\s+$/, '');
    if (inImpression) content = withClosingPunctuation(content);
    const inner = bodyLineHtml(content);
    if (removedSet.has(trimmed)) {
      html.push(block(['report-body-line', 'removed-line'], '', inner));
      continue;
    }
    const classes = ['report-body-line'];
    if (addedSet.has(trimmed)) classes.push('changed-line');
    html.push(block([...classes, ...flagged.classes], flagged.attribute, inner));
  }
  return html.join('');
}
