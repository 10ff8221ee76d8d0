/**
 * Paste profiles: how a copied report is laid out for the system it is pasted into. A profile
 * is plain text only or rich text (HTML with a plain-text fallback), with options for headings,
 * blank lines, bold markers, line endings and bullets. The built-in "Plain text" profile gives
 * exactly the plain form the panel has always copied; "Rich text" its HTML form.
 */
import { buildClipboardReport, isClipboardHeader, isPipeTableLine, tableEntries } from '../../floater/panel/clipboard';
import {
  BODY_BULLET,
  bodyLineHtml,
  escapeHtml,
  isImpressionSection,
  removeBullet,
  sectionName,
  withClosingPunctuation,
} from '../../floater/panel/reportLines';

export type PasteKind = 'plain' | 'rich';
export type HeadingStyle = 'as-typed' | 'upper' | 'bold';
export type LineEnding = 'lf' | 'crlf';
/** "none" drops list bullets, as the plain form always did; the others write this bullet. */
export type BulletStyle = 'none' | '•' | '-' | '*';

export interface PasteProfile {
  name: string;
  kind: PasteKind;
  headings: HeadingStyle;
  headingColon: boolean;
  blankLineBetweenSections: boolean;
  /** Plain text keeps the double asterisks around bold text. */
  keepBoldMarkers: boolean;
  lineEnding: LineEnding;
  bullets: BulletStyle;
}

export const PLAIN_TEXT_NAME = 'Plain text';
export const RICH_TEXT_NAME = 'Rich text';

export const PLAIN_TEXT_PROFILE: PasteProfile = {
  name: PLAIN_TEXT_NAME,
  kind: 'plain',
  headings: 'upper',
  headingColon: true,
  blankLineBetweenSections: true,
  keepBoldMarkers: false,
  lineEnding: 'lf',
  bullets: 'none',
};

export const RICH_TEXT_PROFILE: PasteProfile = { ...PLAIN_TEXT_PROFILE, name: RICH_TEXT_NAME, kind: 'rich', headings: 'bold' };

export const BUILT_IN_PROFILES: readonly PasteProfile[] = [PLAIN_TEXT_PROFILE, RICH_TEXT_PROFILE];

export function isBuiltIn(name: string): boolean {
  return name === PLAIN_TEXT_NAME || name === RICH_TEXT_NAME;
}

/** What goes on the clipboard: plain text always, HTML for a rich profile. */
export interface PasteContent {
  plain: string;
  html: string | null;
}

type Entry =
  | { type: 'title'; text: string }
  | { type: 'header'; text: string }
  | { type: 'body'; text: string; bullet: boolean }
  | { type: 'table'; html: string; plain: string }
  | { type: 'gap' };

const stripBold = (text: string) => text.replace(/\*\*/g, '');

/** The report as entries: title, headers, body lines (one paragraph each) and tables. */
function entriesOf(text: string, blankLineBetweenSections: boolean): Entry[] {
  const lines = (text ?? '').replace(/\r\n?/g, '\n').split('\n');
  const entries: Entry[] = [];
  let headerSeen = false;
  let titleTaken = false;
  let inImpression = false;
  let previousWasBody = false;

  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (isPipeTableLine(line) && i + 1 < lines.length && isPipeTableLine(lines[i + 1])) {
      let end = i;
      while (end + 1 < lines.length && isPipeTableLine(lines[end + 1])) end += 1;
      entries.push({ type: 'table', ...tableEntries(lines.slice(i, end + 1)) });
      previousWasBody = false;
      i = end;
      continue;
    }
    const trimmed = line.trim();
    if (trimmed === '') continue;

    if (isClipboardHeader(line)) {
      if (blankLineBetweenSections && entries.length > 0 && entries[entries.length - 1].type !== 'gap') entries.push({ type: 'gap' });
      entries.push({ type: 'header', text: trimmed.endsWith(':') ? trimmed.slice(0, -1) : trimmed });
      headerSeen = true;
      inImpression = isImpressionSection(sectionName(line));
      previousWasBody = false;
      continue;
    }
    if (!headerSeen && !titleTaken) {
      titleTaken = true;
      entries.push({ type: 'title', text: trimmed });
      previousWasBody = false;
      continue;
    }

    let content = removeBullet(line).trim();
    if (inImpression) content = withClosingPunctuation(content);
    // One paragraph per line.
    if (previousWasBody) entries.push({ type: 'gap' });
    entries.push({ type: 'body', text: content, bullet: BODY_BULLET.test(line) });
    previousWasBody = true;
  }
  return entries;
}

function headingText(text: string, profile: PasteProfile): string {
  const withColon = profile.headingColon ? `${text}:` : text;
  return profile.headings === 'upper' ? withColon.toUpperCase() : withColon;
}

const bulletPrefix = (entry: { bullet: boolean }, profile: PasteProfile) => (entry.bullet && profile.bullets !== 'none' ? `${profile.bullets} ` : '');

function plainOf(entries: readonly Entry[], profile: PasteProfile): string {
  const bold = (text: string) => (profile.keepBoldMarkers ? text : stripBold(text));
  const out = entries.map((entry) => {
    switch (entry.type) {
      case 'gap':
        return '';
      case 'title':
        return bold(entry.text);
      case 'table':
        return entry.plain;
      case 'body':
        return bulletPrefix(entry, profile) + bold(entry.text);
      case 'header': {
        const heading = headingText(entry.text, profile);
        if (profile.headings !== 'bold') return heading;
        // Plain text shows a bold heading with its markers, or else in capitals.
        return profile.keepBoldMarkers ? `**${heading}**` : heading.toUpperCase();
      }
    }
  });
  const text = out.join('\n').replace(/\n{3,}/g, '\n\n').trim();
  return profile.lineEnding === 'crlf' ? text.replace(/\n/g, '\r\n') : text;
}

function htmlOf(entries: readonly Entry[], profile: PasteProfile): string {
  const out = entries.map((entry) => {
    switch (entry.type) {
      case 'gap':
        return '';
      case 'title':
        return `<b style="font-size: 14pt;">${escapeHtml(stripBold(entry.text))}</b>`;
      case 'table':
        return entry.html;
      case 'body':
        return escapeHtml(bulletPrefix(entry, profile)) + bodyLineHtml(entry.text, '<b>');
      case 'header': {
        const heading = escapeHtml(headingText(entry.text, profile));
        return profile.headings === 'bold' ? `<b>${heading}</b>` : heading;
      }
    }
  });
  return `<div style="font-family: Calibri, 'Segoe UI', Arial, sans-serif;">${out.join('<br>')}</div>`;
}

/** The report text laid out by a profile. */
export function formatForPaste(text: string, profile: PasteProfile): PasteContent {
  const entries = entriesOf(text, profile.blankLineBetweenSections);
  return { plain: plainOf(entries, profile), html: profile.kind === 'rich' ? htmlOf(entries, profile) : null };
}

/** Both forms of the report under a profile's options, for a side-by-side preview. */
export function previewForPaste(text: string, profile: PasteProfile): { plain: string; html: string } {
  const entries = entriesOf(text, profile.blankLineBetweenSections);
  return { plain: plainOf(entries, profile), html: htmlOf(entries, profile) };
}

/**
 * What a copy puts on the clipboard under the active profile; with none chosen yet, HTML and
 * plain text together, as the copy always did.
 */
export function pasteContent(text: string, profile: PasteProfile | null): PasteContent {
  return profile ? formatForPaste(text, profile) : buildClipboardReport(text);
}
