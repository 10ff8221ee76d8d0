import { describe, expect, it } from 'vitest';
import { countReadWords, normalizeWord, splitWords, wordsMatch } from './teleprompter';
import { SAMPLE_CASES } from './sampleCases';

const expected = splitWords(SAMPLE_CASES.Chest.dictation);

describe('the teleprompter', () => {
  it.each([
    ['granuloma', 'granulomas', true], // prefix
    ['lymphadenopthy', 'lymphadenopathy', true], // one letter missing
    ['lymphadenopatthy', 'lymphadenopathy', true], // one letter added
    ['lymphadenopxthy', 'lymphadenopathy', true], // one letter changed
    ['lymphadenpthy', 'lymphadenopathy', false], // two letters missing
    ['no', 'no', true],
    ['on', 'no', false], // short words must be equal
    ['ct', 'chest', false], // a short spoken word is no prefix
    ['mediastinum', 'mediastinal', false],
    ['cat', 'car', true], // three letters, one changed
  ])('"%s" against "%s": %s', (spoken, target, match) => {
    expect(wordsMatch(spoken, target)).toBe(match);
  });

  it('compares in lower case, letters and digits only', () => {
    expect(normalizeWord('52-year-old,')).toBe('52yearold');
    expect(normalizeWord('Effusion.')).toBe('effusion');
  });

  it.each([
    ['nothing spoken', '', 0],
    ['the first words', '52 year old male CT', 3],
    ['in other case and punctuation', '52-YEAR-OLD MALE, ct CHEST.', 4],
    ['a skipped word', '52-year-old male chest', 4],
    ['a stray word does not move the count', '52-year-old male banana', 2],
    ['a word beyond the look-ahead is not matched', '52-year-old calcified', 1],
    ['the misheard words of the case', '52-year-old male CT chest small calcified granulomas in the right upper lobe no mediastinal lymphadenopthy', 15],
    ['the whole dictation', SAMPLE_CASES.Chest.dictation, expected.length],
  ])('%s', (_, spoken, count) => {
    expect(countReadWords(expected, spoken)).toBe(count);
  });
});
