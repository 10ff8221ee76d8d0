/**
 * The editor's document of a report and its conversion from and to the stored report text (plain
 * text with capitalised section headers and light Markdown).
 */
import { Lexer, type Token, type Tokens } from 'marked';
import { isSectionHeaderLine } from './sections';

export type ReportBlockType =
  | 'p'
  | 'h1'
  | 'h2'
  | 'h3'
  | 'h4'
  | 'h5'
  | 'h6'
  | 'blockquote'
  | 'code'
  | 'hr'
  | 'ul'
  | 'ol'
  | 'li'
  | 'pre';

export interface ReportLeaf {
  text: string;
  bold?: boolean;
  italic?: boolean;
  code?: boolean;
  underline?: boolean;
}

export type ReportMark = 'bold' | 'italic' | 'code' | 'underline';

export interface ReportElement {
  type: ReportBlockType;
  children: (ReportElement | ReportLeaf)[];
}

export type ReportDocument = ReportElement[];

/** One paragraph holding one empty leaf: the document is never an empty list. */
export function emptyDocument(): ReportDocument {
  return [{ type: 'p', children: [{ text: '' }] }];
}

export function isReportLeaf(node: ReportElement | ReportLeaf): node is ReportLeaf {
  return typeof (node as ReportLeaf).text === 'string' && !('children' in node);
}

const paragraph = (children: ReportElement['children']): ReportElement => ({ type: 'p', children });

// ---------------------------------------------------------------------------------------------
// Text to document

const FENCE = '```';
/** "-", "*", "•" or "12." followed by white space and the item text. */
const LIST_MARKER = /^(?:[-*•]|\d+\.)\s+(\S.*)$/;

/** The text as the Markdown tokenizer gets it: fences and list markers gone, headers promoted. */
function prepareText(text: string): string {
  let prepared = text.trim();
  if (prepared.startsWith(FENCE) && prepared.endsWith(FENCE)) prepared = prepared.slice(3, -3).trim();
  prepared = prepared.replace(/\\n/g, '\n');
  return prepared
    .split('\n')
    .map((line) => {
      const item = LIST_MARKER.exec(line.trim());
      const unlisted = item ? item[1] : line;
      // The colon stays part of the heading text.
      return isSectionHeaderLine(unlisted) ? `## ${unlisted.trim()}` : unlisted;
    })
    .join('\n');
}

const HTML_TAG = /<[^>]*>/g;
const OPENING_TAG = /^<([A-Za-z][A-Za-z0-9-]*)(?:\s[^>]*)?>$/;
const CLOSING_TAG = /^<\/([A-Za-z][A-Za-z0-9-]*)\s*>$/;
const WHOLE_ELEMENT = /^<([A-Za-z][A-Za-z0-9-]*)(?:\s[^>]*)?>([\s\S]*)<\/\1\s*>$/;

const MARK_OF_TAG: Record<string, ReportMark> = { u: 'underline', em: 'italic', i: 'italic', strong: 'bold', b: 'bold' };

function withMark(leaves: ReportLeaf[], mark: ReportMark | undefined): ReportLeaf[] {
  if (!mark) return leaves;
  for (const leaf of leaves) leaf[mark] = true;
  return leaves;
}

function appendAll<T>(target: T[], items: T[]): void {
  for (const item of items) target.push(item);
}

const isBlank = (leaves: ReportLeaf[]) => leaves.every((leaf) => leaf.text.trim() === '');

/**
 * For every inline opening tag whose closing tag follows in the same list, the index of that
 * closing tag. The tokenizer gives "<u>", the inner tokens and "</u>" as separate tokens; one stack
 * pass pairs them without searching ahead from every tag.
 */
function pairTags(tokens: Token[]): Map<number, number> {
  const pairs = new Map<number, number>();
  const open: { name: string; index: number }[] = [];
  tokens.forEach((token, index) => {
    if (token.type !== 'html') return;
    const raw = token.raw.trim();
    const opening = OPENING_TAG.exec(raw);
    if (opening && !raw.endsWith('/>')) {
      open.push({ name: opening[1].toLowerCase(), index });
      return;
    }
    const closing = CLOSING_TAG.exec(raw);
    if (!closing) return;
    const name = closing[1].toLowerCase();
    for (let depth = open.length - 1; depth >= 0; depth -= 1) {
      if (open[depth].name !== name) continue;
      pairs.set(open[depth].index, index);
      open.length = depth;
      break;
    }
  });
  return pairs;
}

function inlineLeaves(tokens: Token[] | undefined): ReportLeaf[] {
  const leaves: ReportLeaf[] = [];
  if (!tokens) return leaves;
  const pairs = pairTags(tokens);
  for (let index = 0; index < tokens.length; index += 1) {
    const token = tokens[index];
    const closingIndex = pairs.get(index);
    if (closingIndex !== undefined) {
      // A whole element: its inner content with the element's mark, nothing when it is empty.
      const name = OPENING_TAG.exec(token.raw.trim())?.[1].toLowerCase() ?? '';
      const inner = withMark(inlineLeaves(tokens.slice(index + 1, closingIndex)), MARK_OF_TAG[name]);
      if (inner.some((leaf) => leaf.text !== '')) appendAll(leaves, inner);
      index = closingIndex;
      continue;
    }
    appendAll(leaves, tokenLeaves(token));
  }
  return leaves;
}

function tokenLeaves(token: Token): ReportLeaf[] {
  switch (token.type) {
    case 'text':
      return [{ text: token.raw }];
    case 'strong':
      return withMark(inlineLeaves((token as Tokens.Strong).tokens), 'bold');
    case 'em':
      return withMark(inlineLeaves((token as Tokens.Em).tokens), 'italic');
    case 'codespan':
      return [{ text: (token as Tokens.Codespan).text, code: true }];
    case 'br':
      return [{ text: '\n' }];
    case 'html': {
      const raw = token.raw.trim();
      const whole = WHOLE_ELEMENT.exec(raw);
      if (whole) {
        const inner = whole[2].replace(HTML_TAG, '');
        if (inner === '') return [];
        const mark = MARK_OF_TAG[whole[1].toLowerCase()];
        return [mark ? { text: inner, [mark]: true } : { text: inner }];
      }
      const text = raw.replace(HTML_TAG, '');
      return text === '' ? [] : [{ text }];
    }
    default:
      return 'tokens' in token && Array.isArray(token.tokens) ? inlineLeaves(token.tokens) : [{ text: token.raw }];
  }
}

/** Blocks must hold something: a block without leaves gets one empty leaf. */
function leavesOrEmpty(leaves: ReportLeaf[]): ReportLeaf[] {
  return leaves.length > 0 ? leaves : [{ text: '' }];
}

function appendBlocks(tokens: Token[], blocks: ReportElement[]): void {
  for (const token of tokens) appendBlock(token, blocks);
}

function appendBlock(token: Token, blocks: ReportElement[]): void {
  switch (token.type) {
    case 'heading': {
      const heading = token as Tokens.Heading;
      const depth = Math.min(Math.max(heading.depth, 1), 6);
      blocks.push({ type: `h${depth}` as ReportBlockType, children: leavesOrEmpty(inlineLeaves(heading.tokens)) });
      return;
    }
    case 'paragraph':
    case 'text': {
      const tokens = (token as Tokens.Paragraph | Tokens.Text).tokens;
      const leaves = tokens ? inlineLeaves(tokens) : [{ text: token.raw }];
      if (!isBlank(leaves)) blocks.push(paragraph(leaves));
      return;
    }
    case 'blockquote': {
      const children: ReportElement[] = [];
      appendBlocks((token as Tokens.Blockquote).tokens, children);
      blocks.push({ type: 'blockquote', children: children.length > 0 ? children : emptyDocument() });
      return;
    }
    case 'list':
      for (const item of (token as Tokens.List).items) appendBlocks(item.tokens, blocks);
      return;
    case 'code':
      blocks.push({ type: 'code', children: [{ text: (token as Tokens.Code).text }] });
      return;
    case 'hr':
      blocks.push({ type: 'hr', children: [{ text: '' }] });
      return;
    default: {
      if ('tokens' in token && Array.isArray(token.tokens)) {
        appendBlocks(token.tokens, blocks);
        return;
      }
      const raw = token.raw.trim();
      if (raw !== '') blocks.push(paragraph([{ text: raw }]));
    }
  }
}

/** One paragraph per chunk of text between blank lines. */
function plainParagraphs(text: string): ReportDocument {
  const chunks = text
    .split(/\n\s*\n/)
    .map((chunk) => chunk.trim())
    .filter((chunk) => chunk !== '');
  return chunks.length > 0 ? chunks.map((chunk) => paragraph([{ text: chunk }])) : emptyDocument();
}

/** Stored report text as the editor's document. */
export function parseReportText(text: string): ReportDocument {
  if (text.trim() === '') return emptyDocument();
  const prepared = prepareText(text);
  let tokens: Token[];
  try {
    tokens = Lexer.lex(prepared);
  } catch (error) {
    console.error('Error parsing markdown:', error);
    return [paragraph([{ text }])];
  }
  try {
    const blocks: ReportElement[] = [];
    appendBlocks(tokens, blocks);
    return blocks.length > 0 ? blocks : emptyDocument();
  } catch (error) {
    console.error('Failed to parse as markdown, falling back to plain text:', error);
    return plainParagraphs(text);
  }
}

// ---------------------------------------------------------------------------------------------
// Document to text

/**
 * A leaf's text with its marks as Markdown: code innermost, then bold, italic and underline
 * outermost, the order the editor draws them in. White space at either end stays outside the
 * markers (Markdown does not read "**word **" as bold), and a leaf of nothing but white space
 * carries no markers at all (empty bold would come back as "****", a horizontal rule).
 */
function serializeLeaf(leaf: ReportLeaf): string {
  const text = leaf.text;
  if (!(leaf.bold || leaf.italic || leaf.code || leaf.underline)) return text;
  const core = text.trim();
  if (core === '') return text;
  const start = text.indexOf(core);
  let marked = core;
  if (leaf.code) marked = `\`${marked}\``;
  if (leaf.bold) marked = `**${marked}**`;
  if (leaf.italic) marked = `*${marked}*`;
  if (leaf.underline) marked = `<u>${marked}</u>`;
  return text.slice(0, start) + marked + text.slice(start + core.length);
}

function serializeNode(node: ReportElement | ReportLeaf): string {
  return isReportLeaf(node) ? serializeLeaf(node) : serializeElement(node);
}

function serializeElement(element: ReportElement): string {
  const inner = element.children.map(serializeNode).join('');
  switch (element.type) {
    case 'h1':
    case 'h2':
    case 'h3':
    case 'h4':
    case 'h5':
    case 'h6':
      return `${'#'.repeat(Number(element.type[1]))} ${inner}\n\n`;
    case 'p':
    case 'li':
      return `${inner}\n\n`;
    case 'blockquote': {
      // A blank line after the quote ends it; without one the next block would join the quote.
      const quoted = inner
        .replace(/\n+$/, '')
        .split('\n')
        .map((line) => `> ${line}`)
        .join('\n');
      return `${quoted}\n\n`;
    }
    case 'ul':
    case 'ol':
      return inner;
    case 'code':
      return `${FENCE}\n${inner}\n${FENCE}\n\n`;
    case 'hr':
      return '---\n\n';
    default:
      return inner;
  }
}

function nodePlainText(node: unknown): string {
  if (node === null || typeof node !== 'object') return '';
  const record = node as { text?: unknown; children?: unknown };
  if (typeof record.text === 'string') return record.text;
  if (!Array.isArray(record.children)) return '';
  const children: unknown[] = record.children;
  const blockChildren = children.some((child) => child !== null && typeof child === 'object' && 'children' in child);
  return children.map(nodePlainText).join(blockChildren ? '\n' : '');
}

/** The document's text without marks: blocks joined by line breaks. */
export function documentPlainText(doc: ReportDocument): string {
  return doc.map(nodePlainText).join('\n');
}

/** The editor's document as report text. */
export function serializeReport(doc: ReportDocument): string {
  try {
    return doc.map(serializeElement).join('').trim();
  } catch (error) {
    console.error('Failed to serialize to markdown, falling back to plain text:', error);
    return (Array.isArray(doc) ? doc : []).map(nodePlainText).join('\n\n');
  }
}
