/**
 * Sections of report text: which lines are section headers, and how the body of one section is
 * found and replaced. A report is plain text whose section headers are lines in capitals, often
 * ending in a colon ("FINDINGS:", "HEAD / NECK").
 */

/** A header consists only of these characters (and has at least one letter). */
const HEADER_CHARACTERS = /^[A-Z\s/:&\-()]+$/;
const HAS_LETTER = /[A-Z]/;

/** The trimmed line without one trailing colon. */
function withoutTrailingColon(line: string): string {
  const trimmed = line.trim();
  return trimmed.endsWith(':') ? trimmed.slice(0, -1) : trimmed;
}

/**
 * True when the line is a section header: after trimming and removing one trailing colon it has
 * at least 3 characters, is in upper case, has a letter A–Z and holds nothing but A–Z, white
 * space and / : & - ( ).
 */
export function isSectionHeaderLine(line: string): boolean {
  const name = withoutTrailingColon(line);
  return name.length >= 3 && name === name.toUpperCase() && HAS_LETTER.test(name) && HEADER_CHARACTERS.test(name);
}

/**
 * The name a line or a wanted section is matched by: trimmed, one trailing colon removed,
 * upper-cased. White space left before the colon ("FINDINGS :") is dropped too, so that such a
 * line still matches the section the server names "FINDINGS".
 */
export function sectionKey(line: string): string {
  return withoutTrailingColon(line).trimEnd().toUpperCase();
}

/**
 * The body of a section, line by line as written: every line after the first line whose key is
 * the section's, up to the next header line. A repeated header of the same section is skipped
 * and collecting goes on. Empty when the section is not in the text.
 */
export function extractSectionBody(text: string, section: string): string[] {
  const wanted = sectionKey(section);
  const body: string[] = [];
  let inSection = false;
  for (const line of text.split('\n')) {
    const key = sectionKey(line);
    if (!inSection) {
      inSection = key === wanted;
      continue;
    }
    if (key === wanted) continue;
    // Applied to the line as written: a body line in mixed case never ends the section.
    if (isSectionHeaderLine(line)) break;
    body.push(line);
  }
  return body;
}

/**
 * The text with one section's body replaced by `newBody` (one piece, kept as given). The section
 * starts at the first line whose key matches (a further matching line before the next header moves
 * the start to it) and ends before the next header line or at the end of the text. A text without
 * the section comes back unchanged.
 */
export function replaceSection(text: string, section: string, newBody: string): string {
  const wanted = sectionKey(section);
  const lines = text.split('\n');
  let start = lines.findIndex((line) => sectionKey(line) === wanted);
  if (start < 0) return text;
  let end = start + 1;
  while (end < lines.length) {
    if (sectionKey(lines[end]) === wanted) start = end;
    else if (isSectionHeaderLine(lines[end])) break;
    end += 1;
  }
  return [...lines.slice(0, start + 1), newBody, ...lines.slice(end)].join('\n');
}
