/**
 * The report as it goes to the clipboard: an HTML form for word processors and reporting systems
 * that take rich text, and a plain form with one paragraph per line.
 */
import {
  bodyLineHtml,
  escapeHtml,
  isImpressionSection,
  removeBullet,
  sectionName,
  withBoldRuns,
  withClosingPunctuation,
} from './reportLines';

const KNOWN_HEADERS: ReadonlySet<string> = new Set([
  'CLINICAL INDICATION',
  'CLINICAL HISTORY',
  'HISTORY',
  'INDICATION',
  'TECHNIQUE',
  'PROTOCOL',
  'VIEW',
  'VIEWS',
  'COMPARISON',
  'FINDINGS',
  'OBSERVATIONS',
  'IMPRESSION',
  'CONCLUSION',
  'ADVICE',
  'RECOMMENDATION',
  'RECOMMENDATIONS',
  'NOTE',
]);

/** The clipboard's (wider) header test: a known section name, or a short line already in capitals. */
export function isClipboardHeader(line: string): boolean {
  const name = sectionName(line);
  if (name === '') return false;
  if (KNOWN_HEADERS.has(name)) return true;
  const bare = line.trim().replace(/:$/, '');
  return bare === bare.toUpperCase() && /[A-Z]/.test(bare) && bare.length <= 40 && /^[A-Z0-9 /&()\-,.]+$/.test(bare);
}

function pipePieces(line: string): string[] {
  return line.split('|');
}

/** A line of a pipe table: a bar with at least three pieces around it. */
export function isPipeTableLine(line: string): boolean {
  return line.includes('|') && pipePieces(line).length >= 3;
}

function isSeparatorRow(line: string): boolean {
  return /^[\s:|-]*$/.test(line) && line.includes('-');
}

function pipeCells(line: string): string[] {
  const pieces = pipePieces(line.trim());
  if (pieces.length > 1 && pieces[0].trim() === '') pieces.shift();
  if (pieces.length > 1 && pieces[pieces.length - 1].trim() === '') pieces.pop();
  return pieces.map((piece) => piece.trim());
}

const stripBold = (text: string) => text.replace(/\*\*/g, '');

/** A pipe table as one clipboard entry, in HTML and as plain rows. */
export function tableEntries(lines: readonly string[]): { html: string; plain: string } {
  const rows = lines.filter((line) => !isSeparatorRow(line)).map(pipeCells);
  const htmlRows = rows.map((cells, r) => {
    const tag = r === 0 ? 'th' : 'td';
    const style = r === 0 ? ' style="font-weight: bold;"' : '';
    return `<tr>${cells.map((cell) => `<${tag}${style}>${withBoldRuns(cell)}</${tag}>`).join('')}</tr>`;
  });
  return {
    html: `<table border="1" cellspacing="0" cellpadding="4" style="border-collapse: collapse;">${htmlRows.join('')}</table>`,
    plain: rows.map((cells) => stripBold(cells.join('    '))).join('\n'),
  };
}

/** The report text as clipboard HTML and plain text. */
export function buildClipboardReport(text: string): { html: string; plain: string } {
  const lines = (text ?? '').replace(/\r\n?/g, '\n').split('\n');
  const html: string[] = [];
  const plain: string[] = [];
  let headerSeen = false;
  let titleTaken = false;
  let inImpression = false;
  let previousWasBody = false;

  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (isPipeTableLine(line) && i + 1 < lines.length && isPipeTableLine(lines[i + 1])) {
      let end = i;
      while (end + 1 < lines.length && isPipeTableLine(lines[end + 1])) end += 1;
      const table = tableEntries(lines.slice(i, end + 1));
      html.push(table.html);
      plain.push(table.plain);
      previousWasBody = false;
      i = end;
      continue;
    }
    const trimmed = line.trim();
    if (trimmed === '') continue;

    if (isClipboardHeader(line)) {
      const header = trimmed.endsWith(':') ? trimmed : `${trimmed}:`;
      if (html.length > 0) html.push('');
      if (plain.length > 0 && plain[plain.length - 1] !== '') plain.push('');
      html.push(`<b>${escapeHtml(header)}</b>`);
      plain.push(header.toUpperCase());
      headerSeen = true;
      inImpression = isImpressionSection(sectionName(line));
      previousWasBody = false;
      continue;
    }
    if (!headerSeen && !titleTaken) {
      titleTaken = true;
      html.push(`<b style="font-size: 14pt;">${escapeHtml(stripBold(trimmed))}</b>`);
      plain.push(stripBold(trimmed));
      previousWasBody = false;
      continue;
    }

    let content = removeBullet(line).trim();
    if (inImpression) content = withClosingPunctuation(content);
    if (previousWasBody) {
      html.push('');
      plain.push('');
    }
    html.push(bodyLineHtml(content, '<b>'));
    plain.push(stripBold(content));
    previousWasBody = true;
  }

  return {
    html: `<div style="font-family: Calibri, 'Segoe UI', Arial, sans-serif;">${html.join('<br>')}</div>`,
    plain: plain.join('\n').replace(/\n{3,}/g, '\n\n').trim(),
  };
}
