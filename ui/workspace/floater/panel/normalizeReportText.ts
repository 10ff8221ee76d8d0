/**
 * The floating panel keeps its report as plain text: capitalised section headers, bold between
 * double asterisks, bullets drawn as "•". This turns whatever the generation pipeline (or a stored
 * version saved from the rich editor) delivers into that form.
 */

/** Headers that open or close the impression part of a report, compared trimmed, upper case, without a colon. */
const KNOWN_HEADERS: ReadonlySet<string> = new Set([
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
  'RECOMMENDATION',
  'RECOMMENDATIONS',
  'COMPARISON',
]);

const IMPRESSION_HEADERS: ReadonlySet<string> = new Set(['IMPRESSION', 'CONCLUSION']);

/** A leading bullet of any of the kinds the pipeline or the normaliser itself writes. */
const LEADING_BULLET = /^\s*[•‣◦·*+-]\s+/;

const RULE = '─'.repeat(28);

/** Stands for a line that is removed (a code fence, a table separator). */
const DROPPED = '\u0000';

/** The header name of a line for the impression test: trimmed, one trailing colon removed, upper case. */
function knownHeaderName(line: string): string | null {
  const trimmed = line.trim();
  const name = (trimmed.endsWith(':') ? trimmed.slice(0, -1) : trimmed).trim().toUpperCase();
  return KNOWN_HEADERS.has(name) ? name : null;
}

/** Whether a word pair occurs three or more times among adjacent words (a looping transcription). */
function hasRepeatedPair(words: string[]): boolean {
  const counts = new Map<string, number>();
  for (let i = 0; i + 1 < words.length; i += 1) {
    const pair = `${words[i].toLowerCase()} ${words[i + 1].toLowerCase()}`;
    const count = (counts.get(pair) ?? 0) + 1;
    if (count >= 3) return true;
    counts.set(pair, count);
  }
  return false;
}

/**
 * A long line that is most likely model noise: at least 60 characters and either four or more
 * places where a lower-case letter runs straight into an upper-case one ("normalLiverNoMass"),
 * or nine or more words in which one adjacent pair repeats three times.
 */
export function isGarbledLine(line: string): boolean {
  const trimmed = line.trim();
  if (trimmed.length < 60) return false;
  const joins = trimmed.match(/[a-z][A-Z]/g)?.length ?? 0;
  if (joins >= 4) return true;
  const words = trimmed.split(/\s+/);
  return words.length >= 9 && hasRepeatedPair(words);
}

/** Per-line Markdown clean-up: headings, lists, quotes, rules and table rows. */
function convertLine(line: string): string {
  const heading = /^\s*#{1,6}\s+(.*)$/.exec(line);
  if (heading) return `\n${heading[1].trim().toUpperCase()}`;
  if (/^\s*(?:-{3,}|\*{3,}|_{3,})\s*$/.test(line)) return RULE;
  if (/^\s*`{3,}/.test(line)) return DROPPED;
  // A separator row is dropped rather than left empty, so the header row stays next to the rows
  // below it and the body still draws them as one table.
  if (/^\s*\|[\s\-:|]*\|\s*$/.test(line)) return DROPPED;
  const row = /^\s*\|(.*)\|\s*$/.exec(line);
  if (row) return row[1].split('|').map((cell) => cell.trim()).join('    ');
  const bullet = /^\s*[-*+]\s+(.*)$/.exec(line);
  if (bullet) return `  • ${bullet[1]}`;
  const numbered = /^\s*(\d+)\.\s+(.*)$/.exec(line);
  if (numbered) return `  ${numbered[1]}. ${numbered[2]}`;
  const quote = /^\s*> ?(.*)$/.exec(line);
  if (quote) return `  ${quote[1]}`;
  return line;
}

/** Inline Markdown: strong forms become double asterisks, lighter marks and links become their text. */
function convertInline(text: string): string {
  return (
    text
      .replace(/\*\*\*(?=\S)([^*\n]+?)\*\*\*/g, '**$1**')
      .replace(/___(?=\S)([^_\n]+?)___/g, '**$1**')
      .replace(/__(?=\S)([^_\n]+?)__/g, '**$1**')
      // Single emphasis: an asterisk that is not part of a double asterisk and not a list marker.
      .replace(/(^|[^*])\*(?![\s*])([^*\n]+?)\*(?!\*)/gm, '$1$2')
      // Single underscores only around whole words, so snake_case names stay as they are.
      .replace(/(^|[^\w])_(?![\s_])([^_\n]+?)_(?!\w)/gm, '$1$2')
      .replace(/~~([^~\n]+?)~~/g, '$1')
      .replace(/`([^`\n]+)`/g, '$1')
      .replace(/!\[([^\]\n]*)\]\([^)\n]*\)/g, '$1')
      .replace(/\[([^\]\n]+)\]\([^)\n]*\)/g, '$1')
  );
}

function dedupeKey(line: string): string {
  return line.trim().toLowerCase().replace(/\s+/g, ' ');
}

/** Removes the bullets of the impression and conclusion sections (they read as sentences). */
function unbulletImpression(lines: string[]): string[] {
  let inImpression = false;
  return lines.map((line) => {
    const header = knownHeaderName(line);
    if (header !== null) {
      inImpression = IMPRESSION_HEADERS.has(header);
      return line;
    }
    return inImpression ? line.replace(LEADING_BULLET, '') : line;
  });
}

/**
 * What one source line becomes before the whole-text steps (duplicates, impression bullets,
 * blank runs): its Markdown converted, its inline marks reduced, dropped and garbled lines left
 * out. A heading gives two lines (a blank one and the heading). Every step here reads the line
 * alone, so the result is kept per line: a report that streams in is normalised again and again
 * as it grows, and only its new lines need the work.
 */
const cleanedLines = new Map<string, readonly string[]>();
/** Enough for several long reports; past it the cache starts afresh rather than grow. */
const CLEANED_LINES_LIMIT = 4_000;

function cleanedLine(line: string): readonly string[] {
  const known = cleanedLines.get(line);
  if (known !== undefined) return known;
  // Lists and rules are recognised before the inline marks are reduced, so a "* item" or "***"
  // line is never taken for emphasis.
  const lines = convertInline(convertLine(line))
    .split('\n')
    .filter((part) => part !== DROPPED && !isGarbledLine(part));
  if (cleanedLines.size >= CLEANED_LINES_LIMIT) cleanedLines.clear();
  cleanedLines.set(line, lines);
  return lines;
}

/** The panel's plain report text for any text the pipeline or a stored version holds. */
export function normalizeReportText(text: string): string {
  if (!text) return '';
  const unescaped = text
    .replace(/\r\n?/g, '\n')
    .replace(/\\n\\n/g, '\n\n')
    .replace(/\\n/g, '\n');

  const lines: string[] = [];
  for (const line of unescaped.split('\n')) lines.push(...cleanedLine(line));

  const seen = new Set<string>();
  const unique = lines.filter((line) => {
    if (line.trim() === '') return true;
    const key = dedupeKey(line);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });

  return unbulletImpression(unique)
    .join('\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}
