import { describe, expect, it, vi } from 'vitest';
import { readText } from './guardReading';
import { clausesOf, sentencesOf } from './guardText';

describe('sentences and clauses', () => {
  it.each([
    ['a decimal at the start of the text', '.5 cm cyst. Stable', ['5 cm cyst', 'Stable']],
    ['a full stop after a number at the end', 'Cyst 5.', ['Cyst 5']],
    ['a decimal point', 'Cyst 2.5 cm.', ['Cyst 2.5 cm']],
    ['every break', 'One; two! three? four\nfive', ['One', 'two', 'three', 'four', 'five']],
    ['nothing but breaks and white space', '  \t. ;', []],
  ])('sentences: %s', (_name, text, sentences) => {
    expect(sentencesOf(text)).toEqual(sentences);
  });

  it.each([
    ['a comma', 'Liver normal, spleen 12 cm', ['Liver normal', 'spleen 12 cm']],
    ['a comma between digits', 'Stones 2,5 and 3', ['Stones 2,5 and 3']],
    ['a turning word', 'Small cyst but no mass', ['Small cyst', 'no mass']],
    ['a turning word inside a word, and one in capitals', 'Butter sign however NOT seen', ['Butter sign', 'NOT seen']],
    ['a turning word joined by "_"', 'Mass_but remains,', ['Mass_but remains']],
    ['nothing but breaks', 'while,', []],
  ])('clauses: %s', (_name, sentence, clauses) => {
    expect(clausesOf(sentence)).toEqual(clauses);
  });
});

describe('words', () => {
  const clauseOf = (text: string) => readText(text).sentences[0][0];

  it.each([
    ['capitals', 'LEFT KIDNEY STONE'],
    ['the Kelvin sign for a K', 'left \u212aidney stone'],
  ])('%s read as the lower case', (_name, text) => {
    const clause = clauseOf(text);
    const plain = clauseOf('left kidney stone');
    expect(clause.keys).toEqual(plain.keys);
    expect(clause.sides).toBe(plain.sides);
    expect(clause.findings).toEqual(plain.findings);
  });
});

describe('a vocabulary that starts afresh', () => {
  it('reads the lines and dictation it held before again', async () => {
    vi.resetModules();
    const { findMeaningChanges } = await import('./meaningGuard');
    const dictation = 'Left kidney 5 mm stone.';
    const heading = ['CT ABDOMEN PELVIS CONTRAST TECHNIQUE', 'FINDINGS:'];
    expect(findMeaningChanges({ dictation, report: [...heading, 'Left kidney: 5 mm stone.'].join('\n') })).toEqual([]);

    // More distinct words than the vocabulary keeps: the next run starts it afresh.
    const letters = (n: number) => {
      let word = '';
      for (let rest = n; rest > 0 || word === ''; rest = Math.floor(rest / 26)) word = String.fromCharCode(97 + (rest % 26)) + word;
      return `q${word}`;
    };
    const flood: string[] = [];
    for (let line = 0; line < 510; line += 1) flood.push(Array.from({ length: 100 }, (_, i) => letters(line * 100 + i)).join(' '));
    findMeaningChanges({ dictation, report: [...heading, 'Left kidney: 5 mm stone.', ...flood].join('\n') });

    // The heading and the dictation were read in the run before; the edited line is new. Read with
    // keys of two vocabularies, the dictated sentence would find nothing of its own: "dropped".
    const findings = findMeaningChanges({ dictation, report: [...heading, 'Right kidney: 5 mm stone.'].join('\n') });
    expect(findings.map((f) => f.kind)).toEqual(['laterality']);
  });
});
