import { describe, expect, it } from 'vitest';
import { counterText, countWords, cutDescription, localPage, macroMatches, sortByUpdated } from './macroListing';

describe('cutDescription', () => {
  const eighty = 'a'.repeat(80);
  it.each([
    ['exactly 80 characters stays whole', eighty, eighty],
    ['81 characters show 80 and "..."', `${eighty}b`, `${eighty}...`],
    ['a short text stays whole', 'Consolidation.', 'Consolidation.'],
    ['an empty text stays empty', '', ''],
  ])('%s', (_name, text, shown) => {
    expect(cutDescription(text)).toBe(shown);
  });

  it('counts a character outside the basic plane once and never splits it', () => {
    const text = `${'🫁'.repeat(80)}x`;
    expect(cutDescription('🫁'.repeat(80))).toBe('🫁'.repeat(80));
    expect(cutDescription(text)).toBe(`${'🫁'.repeat(80)}...`);
  });
});

describe('countWords', () => {
  it.each([
    ['', 0],
    ['   \n\t ', 0],
    ['one', 1],
    ['  No   focal\nconsolidation.  ', 3],
  ])('%j has %i words', (text, words) => {
    expect(countWords(text)).toBe(words);
  });
});

describe('sortByUpdated', () => {
  it('puts the newest update first, times without a zone read as UTC, unreadable ones last', () => {
    const items = [
      { id: 1, updated_at: '2026-01-01T10:00:00Z' },
      { id: 2, updated_at: '' },
      { id: 3, updated_at: '2026-03-01T10:00:00' },
      { id: 4, updated_at: '2026-02-01T10:00:00+02:00' },
      { id: 5, updated_at: 'not a time' },
    ];
    expect(sortByUpdated(items).map((item) => item.id)).toEqual([3, 4, 1, 2, 5]);
  });
});

describe('macroMatches', () => {
  const macro = { pathology: 'Pneumonia', standard_description: 'Patchy CONSOLIDATION in the right lower lobe.' };
  it.each([
    ['pathology, any case', 'PNEU', true],
    ['wording, any case', 'consolidation', true],
    ['surrounding blanks ignored', '  lobe ', true],
    ['neither', 'fracture', false],
  ])('%s', (_name, term, matches) => {
    expect(macroMatches(macro, term)).toBe(matches);
  });
});

describe('counterText', () => {
  it.each([
    [true, 1, 1, '1 result found'],
    [true, 12, 30, '30 results found'],
    [true, 0, 0, '0 results found'],
    [false, 12, 30, '12 of 30 macros'],
  ])('searching %s, %i shown of %i: %s', (searching, shown, total, text) => {
    expect(counterText(searching, shown, total)).toBe(text);
  });
});

describe('localPage', () => {
  const items = Array.from({ length: 25 }, (_, i) => i + 1);
  it('cuts pages of the given size and counts them', () => {
    expect(localPage(items, 3, 12)).toEqual({ items: [25], page: 3, totalPages: 3, total: 25 });
  });
  it('shows the last page when asked for one past the end', () => {
    expect(localPage(items.slice(0, 13), 3, 12)).toMatchObject({ items: [13], page: 2 });
  });
  it('gives page 1 of 0 for an empty list', () => {
    expect(localPage([], 2, 12)).toEqual({ items: [], page: 1, totalPages: 0, total: 0 });
  });
});
