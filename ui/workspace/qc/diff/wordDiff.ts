/**
 * Word difference: which words of the new text were added and which of the old removed, kept
 * to the texts' own tokens so that spacing and punctuation come back exactly.
 */
import { ADDED, DEFAULT_LIMITS, REMOVED, SAME, walkTokens, type DiffLimits, type StepKind } from './lcsWalk';

export interface DiffPiece {
  kind: 'same' | 'added' | 'removed';
  text: string;
}

/** A run of white space; a run of letters, digits and . , ' % × / -; or any other character. */
const TOKEN = /\s+|[\p{L}\p{N}.,'%×/-]+|[^]/gu;

export function tokenize(text: string): string[] {
  return text.match(TOKEN) ?? [];
}

const KINDS: Record<StepKind, DiffPiece['kind']> = { [SAME]: 'same', [REMOVED]: 'removed', [ADDED]: 'added' };

/** Both token lists as ids, equal tokens sharing one. */
function toIds(oldTokens: string[], newTokens: string[]): [Int32Array, Int32Array] {
  const ids = new Map<string, number>();
  const encode = (tokens: string[]) => {
    const out = new Int32Array(tokens.length);
    for (let index = 0; index < tokens.length; index += 1) {
      const token = tokens[index];
      let id = ids.get(token);
      if (id === undefined) {
        id = ids.size;
        ids.set(token, id);
      }
      out[index] = id;
    }
    return out;
  };
  return [encode(oldTokens), encode(newTokens)];
}

/** The difference of two token lists, neighbouring pieces of one kind merged. */
export function diffTokens(oldTokens: string[], newTokens: string[], limits: DiffLimits = DEFAULT_LIMITS): DiffPiece[] {
  const [a, b] = toIds(oldTokens, newTokens);
  const pieces: DiffPiece[] = [];
  let kind: StepKind | -1 = -1;
  let parts: string[] = [];
  const flush = () => {
    if (kind !== -1) pieces.push({ kind: KINDS[kind], text: parts.join('') });
  };
  walkTokens(
    a,
    b,
    (step, index) => {
      if (step !== kind) {
        flush();
        kind = step;
        parts = [];
      }
      parts.push(step === ADDED ? newTokens[index] : oldTokens[index]);
    },
    limits,
  );
  flush();
  return pieces;
}

/** The word difference of `oldText` to `newText`. */
export function wordDiff(oldText: string, newText: string): DiffPiece[] {
  return diffTokens(tokenize(oldText), tokenize(newText));
}
