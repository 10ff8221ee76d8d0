import { describe, expect, it } from 'vitest';
import { DEFAULT_LIMITS, type DiffLimits } from './lcsWalk';
import { diffTokens, tokenize, wordDiff, type DiffPiece } from './wordDiff';

/**
 * The difference exactly as first defined: the whole table of suffix LCS lengths, then the walk.
 * Every faster method must give the same pieces.
 */
function referenceDiff(oldText: string, newText: string): DiffPiece[] {
  const a = tokenize(oldText);
  const b = tokenize(newText);
  const m = a.length;
  const n = b.length;
  const L: number[][] = Array.from({ length: m + 1 }, () => new Array<number>(n + 1).fill(0));
  for (let i = m - 1; i >= 0; i -= 1) {
    for (let j = n - 1; j >= 0; j -= 1) {
      L[i][j] = a[i] === b[j] ? L[i + 1][j + 1] + 1 : Math.max(L[i + 1][j], L[i][j + 1]);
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
    } else if (L[i + 1][j] >= L[i][j + 1]) {
      push('removed', a[i++]);
    } else {
      push('added', b[j++]);
    }
  }
  while (i < m) push('removed', a[i++]);
  while (j < n) push('added', b[j++]);
  return pieces;
}

describe('tokenize', () => {
  it.each([
    ['runs of word characters, white space and single others', 'A 3.5×2 cm, (L-1)!', ['A', ' ', '3.5×2', ' ', 'cm,', ' ', '(', 'L-1', ')', '!']],
    ['white space runs of any kind stay whole', 'a \t\n b', ['a', ' \t\n ', 'b']],
    ["apostrophes, per cent and slashes stay inside a word", "patient's 50% T2/FLAIR", ["patient's", ' ', '50%', ' ', 'T2/FLAIR']],
    ['letters beyond ASCII count as letters', 'Größe ñ', ['Größe', ' ', 'ñ']],
    ['an empty text has no tokens', '', []],
  ])('%s', (_name, text, tokens) => {
    expect(tokenize(text)).toEqual(tokens);
  });

  it('gives back the text exactly when joined', () => {
    const text = 'FINDINGS:\n  Lungs: clear; no effusion (right > left) — 2 mm.\r\n';
    expect(tokenize(text).join('')).toBe(text);
  });
});

describe('wordDiff', () => {
  it.each<[string, string, string, DiffPiece[]]>([
    ['an insertion is added with one space', 'small nodule', 'small 8 mm nodule', [
      { kind: 'same', text: 'small ' },
      { kind: 'added', text: '8 mm ' },
      { kind: 'same', text: 'nodule' },
    ]],
    ['a replaced word is removed before the new one is added (ties remove first)', 'mild effusion', 'moderate effusion', [
      { kind: 'removed', text: 'mild' },
      { kind: 'added', text: 'moderate' },
      { kind: 'same', text: ' effusion' },
    ]],
    ['equal texts are one same piece', 'no change', 'no change', [{ kind: 'same', text: 'no change' }]],
    ['from nothing everything is added', '', 'new text', [{ kind: 'added', text: 'new text' }]],
    ['to nothing everything is removed', 'old text', '', [{ kind: 'removed', text: 'old text' }]],
    ['both empty give nothing', '', '', []],
    ['punctuation is its own token', 'clear.', 'clear!', [
      { kind: 'removed', text: 'clear.' },
      { kind: 'added', text: 'clear!' },
    ]],
  ])('%s', (_name, oldText, newText, pieces) => {
    expect(wordDiff(oldText, newText)).toEqual(pieces);
    expect(referenceDiff(oldText, newText)).toEqual(pieces);
  });

  it('keeps both texts: the same and removed pieces give the old, the same and added the new', () => {
    const oldText = 'The liver is normal in size. No focal lesion. Gallbladder normal.';
    const newText = 'The liver is enlarged. A 2 cm focal lesion. Gallbladder normal.';
    const pieces = wordDiff(oldText, newText);
    expect(pieces.filter((p) => p.kind !== 'added').map((p) => p.text).join('')).toBe(oldText);
    expect(pieces.filter((p) => p.kind !== 'removed').map((p) => p.text).join('')).toBe(newText);
    for (let index = 1; index < pieces.length; index += 1) expect(pieces[index].kind).not.toBe(pieces[index - 1].kind);
  });
});

/** A small, seeded generator so that a failing case can be replayed. */
function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 0x100000000;
  };
  return { next, pick: <T,>(list: readonly T[]) => list[Math.floor(next() * list.length)] };
}

// Few distinct words, so ties between removing and adding are common.
const WORDS = ['a', 'b', 'c', 'no', 'mass', 'lung', 'clear', '5', 'mm', '.', ','];
const SEPARATORS = [' ', ' ', ' ', '\n', '  '];

function randomText(random: ReturnType<typeof generator>, words: number): string {
  let text = '';
  for (let index = 0; index < words; index += 1) text += random.pick(WORDS) + random.pick(SEPARATORS);
  return text;
}

/** The text with a few words changed, inserted or dropped at random places. */
function edited(random: ReturnType<typeof generator>, text: string, edits: number): string {
  const tokens = tokenize(text);
  for (let count = 0; count < edits; count += 1) {
    const at = Math.floor(random.next() * (tokens.length + 1));
    const choice = random.next();
    if (choice < 0.34) tokens.splice(at, 1);
    else if (choice < 0.67) tokens.splice(at, 0, random.pick(WORDS), ' ');
    else tokens.splice(at, 1, random.pick(WORDS));
  }
  return tokens.join('');
}

// Limits small enough that the random cases below go through each method.
const METHODS: [string, DiffLimits][] = [
  ['the whole table', DEFAULT_LIMITS],
  ['a band of the table', { fullCells: 0, bandCells: 1 << 22, blockCells: 1 << 20 }],
  ['halving with tiny blocks', { fullCells: 0, bandCells: 0, blockCells: 8 }],
  ['halving with larger blocks', { fullCells: 0, bandCells: 0, blockCells: 200 }],
];

describe.each(METHODS)('the fast difference by %s', (_name, limits) => {
  it('matches the whole-table walk on random edited texts', () => {
    const random = generator(7);
    for (let round = 0; round < 300; round += 1) {
      const oldText = randomText(random, 1 + Math.floor(random.next() * 30));
      const newText = random.next() < 0.2 ? randomText(random, Math.floor(random.next() * 30)) : edited(random, oldText, Math.floor(random.next() * 6));
      const expected = referenceDiff(oldText, newText);
      const actual = diffTokens(tokenize(oldText), tokenize(newText), limits);
      if (JSON.stringify(actual) !== JSON.stringify(expected)) {
        expect({ oldText, newText, actual }).toEqual({ oldText, newText, actual: expected });
      }
    }
  });

  it.each([
    // A common tail that the walk reaches while the other side still has tokens to match with it.
    ['b x', 'c x x'],
    ['c x x', 'b x'],
    ['x', 'y x y x'],
    ['a b a b', 'b a b a'],
    ['x a', 'a x a'],
  ])('matches the whole-table walk on %j → %j', (oldText, newText) => {
    expect(diffTokens(tokenize(oldText), tokenize(newText), limits)).toEqual(referenceDiff(oldText, newText));
  });
});

describe('the fast difference on a long report', () => {
  it('matches the whole-table walk with the edits spread through it', () => {
    const random = generator(11);
    const oldText = randomText(random, 1200);
    const newText = edited(random, oldText, 25);
    expect(wordDiff(oldText, newText)).toEqual(referenceDiff(oldText, newText));
  });

  it('matches it on two unrelated texts, where no band fits', () => {
    const random = generator(12);
    const oldText = randomText(random, 400);
    const newText = randomText(random, 380);
    const limits = { fullCells: 0, bandCells: 20_000, blockCells: 5_000 };
    expect(diffTokens(tokenize(oldText), tokenize(newText), limits)).toEqual(referenceDiff(oldText, newText));
  });
});
