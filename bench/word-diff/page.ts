// The benchmark page: two long reports that differ in a few places, the product's word
// difference, and the plain whole-table version it replaced, each callable on its own so that
// the driver can measure the page's memory around one call.
import { tokenize, wordDiff, type DiffPiece } from '../../ui/workspace/qc/diff/wordDiff';

/**
 * The word difference exactly as first written: the whole table of suffix LCS lengths over all
 * tokens (one typed array, no trimming), then the walk with its tie rule.
 */
function plainWordDiff(oldText: string, newText: string): DiffPiece[] {
  const a = tokenize(oldText);
  const b = tokenize(newText);
  const m = a.length;
  const n = b.length;
  const w = n + 1;
  const L = new Uint32Array((m + 1) * w);
  for (let i = m - 1; i >= 0; i -= 1) {
    for (let j = n - 1; j >= 0; j -= 1) {
      L[i * w + j] = a[i] === b[j] ? L[(i + 1) * w + j + 1] + 1 : Math.max(L[(i + 1) * w + j], L[i * w + j + 1]);
    }
  }
  const pieces: DiffPiece[] = [];
  const push = (kind: DiffPiece['kind'], text: string) => {
    const last = pieces[pieces.length - 1];
    if (last && last.kind === kind) last.text += text;
    else pieces.push({ kind, text });
  };
  let i = 0;
  let j = 0;
  while (i < m && j < n) {
    if (a[i] === b[j]) {
      push('same', a[i]);
      i += 1;
      j += 1;
    } else if (L[(i + 1) * w + j] >= L[i * w + j + 1]) {
      push('removed', a[i++]);
    } else {
      push('added', b[j++]);
    }
  }
  while (i < m) push('removed', a[i++]);
  while (j < n) push('added', b[j++]);
  return pieces;
}

const VOCABULARY = (
  'the liver is normal in size and shows homogeneous attenuation no focal lesion is seen ' +
  'gallbladder is distended with a 5 mm calculus in the neck common bile duct measures 4 mm ' +
  'spleen pancreas and adrenal glands are unremarkable both kidneys show normal enhancement ' +
  'a 3.2 × 2.1 cm cyst in the right kidney lower pole bladder is well distended prostate ' +
  'enlarged volume 45 cc mild free fluid in the pelvis small bowel loops are not dilated'
).split(' ');

/** A long report of `words` words in sentences and sections, the same for every run. */
function report(words: number): string {
  let seed = 1234567;
  const next = () => {
    seed = (seed * 1103515245 + 12345) >>> 0;
    return seed / 0x100000000;
  };
  const out: string[] = ['FINDINGS:\n'];
  for (let k = 0; k < words; k += 1) {
    const word = VOCABULARY[Math.floor(next() * VOCABULARY.length)];
    const end = next() < 0.08 ? (next() < 0.1 ? '.\n\n' : '. ') : ' ';
    out.push(k === words - 1 ? `${word}.` : word + end);
  }
  return out.join('');
}

/** The report with `places` small edits spread evenly: a word changed, one inserted, one dropped. */
function edited(text: string, places: number): string {
  const tokens = tokenize(text);
  const words = tokens.map((t, i) => (/\S/.test(t) && i > 2 ? i : -1)).filter((i) => i >= 0);
  const step = Math.floor(words.length / (places + 1));
  for (let p = places; p >= 1; p -= 1) {
    const at = words[p * step];
    if (p % 3 === 0) tokens[at] = 'moderate';
    else if (p % 3 === 1) tokens.splice(at, 0, 'mildly', ' ');
    else tokens.splice(at, 2);
  }
  return tokens.join('');
}

declare global {
  interface Window {
    wordDiffSetup(words: number, places: number): { oldWords: number; newWords: number; oldTokens: number; newTokens: number; identical: boolean; pieces: number };
    wordDiffRun(kind: 'optimised' | 'plain'): number;
  }
}

let oldText = '';
let newText = '';
let keep: DiffPiece[] = [];

window.wordDiffSetup = (words, places) => {
  oldText = report(words);
  newText = edited(oldText, places);
  const fast = wordDiff(oldText, newText);
  const plain = plainWordDiff(oldText, newText);
  const count = (text: string) => text.split(/\s+/).filter(Boolean).length;
  return {
    oldWords: count(oldText),
    newWords: count(newText),
    oldTokens: tokenize(oldText).length,
    newTokens: tokenize(newText).length,
    identical: JSON.stringify(fast) === JSON.stringify(plain),
    pieces: fast.length,
  };
};

/** Runs one difference and answers its time in milliseconds; the result is kept until the next run. */
window.wordDiffRun = (kind) => {
  keep = [];
  const started = performance.now();
  keep = kind === 'optimised' ? wordDiff(oldText, newText) : plainWordDiff(oldText, newText);
  return performance.now() - started;
};
