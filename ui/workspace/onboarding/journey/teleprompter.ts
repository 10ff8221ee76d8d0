/**
 * How far the reader has got through the sample dictation: the spoken text is matched word by word
 * against the expected words, looking at most four words ahead, so a skipped or misheard word does
 * not stall the count and a stray word does not move it.
 */

export const LOOK_AHEAD = 4;

/** Lower case, letters and digits only. */
export function normalizeWord(word: string): string {
  return word.toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');
}

export function splitWords(text: string): string[] {
  return text.split(/\s+/).filter((word) => word !== '');
}

/** Whether `a` becomes `b` by inserting, removing or changing at most one letter. */
export function withinOneEdit(a: string, b: string): boolean {
  if (a === b) return true;
  if (Math.abs(a.length - b.length) > 1) return false;
  const [short, long] = a.length <= b.length ? [a, b] : [b, a];
  let i = 0;
  while (i < short.length && short[i] === long[i]) i++;
  // Past the first difference the rest must agree, with one letter changed or one skipped.
  return short.length === long.length ? short.slice(i + 1) === long.slice(i + 1) : short.slice(i) === long.slice(i + 1);
}

/** Whether a spoken word (normalised) counts as the expected word (normalised). */
export function wordsMatch(spoken: string, expected: string): boolean {
  if (spoken === '' || expected === '') return false;
  if (spoken === expected) return true;
  if (spoken.length >= 3 && (spoken.startsWith(expected) || expected.startsWith(spoken))) return true;
  return expected.length >= 3 && withinOneEdit(spoken, expected);
}

/** The number of expected words read so far, given everything spoken. */
export function countReadWords(expected: readonly string[], spokenText: string): number {
  const targets = expected.map(normalizeWord);
  let count = 0;
  for (const word of splitWords(spokenText)) {
    const spoken = normalizeWord(word);
    if (spoken === '') continue;
    for (let k = 0; k < LOOK_AHEAD && count + k < targets.length; k++) {
      if (wordsMatch(spoken, targets[count + k])) {
        count += k + 1;
        break;
      }
    }
  }
  return count;
}
