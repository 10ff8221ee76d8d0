/** Highlighting of the live dictation: numbers and measurements stand out, filler words fade. */
import { escapeHtml } from './reportLines';

export type WordKind = 'num' | 'filler' | 'plain';

export interface HighlightToken {
  text: string;
  kind: WordKind;
}

const NUMBER_WORDS: ReadonlySet<string> = new Set([
  'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten',
  'eleven', 'twelve', 'thirteen', 'fourteen', 'fifteen', 'sixteen', 'seventeen', 'eighteen', 'nineteen', 'twenty',
  'thirty', 'forty', 'fifty', 'sixty', 'seventy', 'eighty', 'ninety',
  'hundred', 'thousand', 'point', 'fifty-eight', 'pack-years', 'lung-rads',
  'millimeters', 'millimeter', 'millimetres', 'centimeters', 'centimetre', 'mm', 'cm',
]);

const FILLER_WORDS: ReadonlySet<string> = new Set(['uh', 'uhh', 'um', 'umm', 'so', 'hmm', 'er', 'erm', 'ah', 'mhm']);

function kindOf(word: string): WordKind {
  const key = word.toLowerCase().replace(/[^a-z0-9-]/g, '');
  if (/[0-9]/.test(key) || NUMBER_WORDS.has(key)) return 'num';
  if (FILLER_WORDS.has(key)) return 'filler';
  return 'plain';
}

/**
 * The text cut into runs: each number word or filler word on its own, everything else (white
 * space included) merged into plain runs. Joining the runs gives the text back unchanged.
 */
export function highlightWords(text: string): HighlightToken[] {
  const tokens: HighlightToken[] = [];
  for (const piece of text.split(/(\s+)/)) {
    if (piece === '') continue;
    const kind = /^\s+$/.test(piece) ? 'plain' : kindOf(piece);
    const last = tokens[tokens.length - 1];
    if (kind === 'plain' && last?.kind === 'plain') last.text += piece;
    else tokens.push({ text: piece, kind });
  }
  return tokens;
}

/** The highlighted text as HTML for the dictation field. */
export function highlightedHtml(text: string): string {
  return highlightWords(text)
    .map((token) => (token.kind === 'plain' ? escapeHtml(token.text) : `<span class="qf-tok-${token.kind}">${escapeHtml(token.text)}</span>`))
    .join('');
}
