import { describe, expect, it } from 'vitest';
import { appendAsInstruction, appendPending, insertIntoReport, insertIntoTranscript, newFinalChunk } from './dictationText';

describe('final dictation into the transcript', () => {
  it.each([
    // transcript, caret, chunk, last generated, expected text, expected caret
    ['', 0, 'CT head', '', 'CT head', 7],
    ['CT head', 7, 'no bleed', '', 'CT head no bleed', 16],
    ['CT head ', 8, 'no bleed', '', 'CT head no bleed', 16],
    ['CT head no bleed', 7, 'plain', '', 'CT head plain no bleed', 13],
    // After a generated report the new words become their own instruction.
    ['CT head, no bleed', 17, 'add small vessel change', 'CT head, no bleed', 'CT head, no bleed; add small vessel change', 42],
    ['CT head, no bleed ', 18, 'add small vessel change', 'CT head, no bleed', 'CT head, no bleed; add small vessel change', 42],
    // Every chunk after the generated part is its own instruction.
    ['CT head; add small', 18, 'vessel change', 'CT head', 'CT head; add small; vessel change', 33],
    ['CT head; ', 9, 'add', 'CT head', 'CT head; add', 12],
    // Dictating inside the generated part is an ordinary insertion.
    ['CT head no bleed', 7, 'plain', 'CT head no bleed', 'CT head plain no bleed', 13],
    // A caret past the end is clamped.
    ['abc', 99, 'def', '', 'abc def', 7],
  ])('%j at %i + %j', (transcript, caret, chunk, last, text, at) => {
    expect(insertIntoTranscript(transcript, caret, chunk, last)).toEqual({ text, caret: at });
  });
});

describe('final dictation into the report', () => {
  it.each([
    ['FINDINGS:\nLiver normal.', 23, 'Spleen normal.', 'FINDINGS:\nLiver normal. Spleen normal.', 38],
    ['FINDINGS:\nLiver normal.', 10, 'Mild', 'FINDINGS:\nMild Liver normal.', 14],
    ['', 0, 'Text', 'Text', 4],
  ])('%j at %i', (text, caret, chunk, expected, at) => {
    expect(insertIntoReport(text, caret, chunk)).toEqual({ text: expected, caret: at });
  });

  it('also keeps the words in the transcript as their own instruction', () => {
    expect(appendAsInstruction('', 'add x')).toBe('add x');
    expect(appendAsInstruction('CT head', ' add x ')).toBe('CT head; add x');
  });
});

describe('words pending at a full stop', () => {
  it.each([
    ['CT head', 'no bleed', 'CT head no bleed'],
    ['CT head ', 'no bleed', 'CT head no bleed'],
    ['', 'no bleed', 'no bleed'],
    ['CT head', '  ', 'CT head'],
  ])('%j + %j', (transcript, interim, expected) => {
    expect(appendPending(transcript, interim)).toBe(expected);
  });
});

describe('the new final chunk', () => {
  it.each([
    ['CT head', 'CT head no bleed', ' no bleed'],
    ['', 'CT head', 'CT head'],
    ['CT head', 'CT head', ''],
    // The engine started over with a shorter text: nothing new.
    ['CT head no bleed', 'CT', ''],
  ])('%j → %j', (seen, full, chunk) => {
    expect(newFinalChunk(seen, full)).toBe(chunk);
  });
});
