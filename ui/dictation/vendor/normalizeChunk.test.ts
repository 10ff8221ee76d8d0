import { describe, expect, it } from 'vitest';
import { normalizeFinalChunk } from './normalizeChunk';

/** Appends chunks one after the other, as the session does. */
function dictate(seed: string, ...chunks: string[]): string {
  return chunks.reduce((transcript, chunk) => transcript + normalizeFinalChunk(chunk, transcript), seed);
}

describe('normalizeFinalChunk', () => {
  it.each([
    // [rule, transcript so far, chunk, appended text]
    ['sentence end with space', 'The liver is normal. ', 'spleen unremarkable', 'Spleen unremarkable '],
    ['sentence end with space, padded chunk', 'Done. ', '  next  ', 'Next '],
    ['full stop without space', 'Heart normal.', 'lungs clear', ' Lungs clear '],
    ['colon', 'Findings:', 'normal', ' Normal '],
    ['dash', 'Left kidney -', 'cyst', ' Cyst '],
    ['empty transcript', '', 'the liver is normal.', 'The liver is normal. '],
    ['empty transcript, padded chunk', '', '  the liver  ', 'The liver '],
    ['CR LF line end', 'FINDINGS:\r\n', 'liver normal', 'Liver normal '],
    ['line feed alone is no line end', 'FINDINGS\n', 'liver normal', 'liver normal '],
    ['space before comma tightened', 'no lesion ', 'liver , spleen', 'liver, spleen '],
    ['several commas', 'seen ', 'a , b , c', 'a, b, c '],
    ['mid-sentence keeps lower case', 'the liver ', 'is normal', 'is normal '],
    ['only the first character is raised', '', 'mRI of the brain', 'MRI of the brain '],
    ['comma rule does not apply after a full stop', 'Done.', 'a , b', ' A , b '],
  ])('%s', (_rule, soFar, chunk, expected) => {
    expect(normalizeFinalChunk(chunk, soFar)).toBe(expected);
  });

  it('always ends with exactly one space', () => {
    expect(normalizeFinalChunk('normal   ', 'the liver ')).toBe('normal ');
    expect(normalizeFinalChunk('  ', 'Findings:')).toBe(' ');
  });

  it.each([
    ['Findings example', 'Findings:', ['normal'], 'Findings: Normal '],
    ['seeded sentence', 'Heart normal.', ['lungs clear'], 'Heart normal. Lungs clear '],
    ['impression', 'Impression:', ['no acute finding'], 'Impression: No acute finding '],
    ['running dictation', '', ['the liver is normal.', 'spleen unremarkable', 'no lesion'], 'The liver is normal. Spleen unremarkable no lesion '],
  ])('builds a transcript: %s', (_name, seed, chunks, expected) => {
    expect(dictate(seed, ...chunks)).toBe(expected);
  });
});
