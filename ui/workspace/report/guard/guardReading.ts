/**
 * Reading a text into the clauses the guard compares, in one pass over its characters: sentences
 * and clauses are split where the text's own rules split them (see sentencesOf and clausesOf),
 * and each word is looked up once in a vocabulary of the words met so far, which knows its key,
 * side and finding group. Reports repeat a small vocabulary, so a report never read before costs
 * little more than a walk over its characters; a clause with a spelled-out number is read with
 * the digits put in, as before.
 */
import { digitsForWords, measurementKey, measurementsIn, wordTraits, type FindingMention, type Measurement, type Side } from './guardText';

/** A clause of the report or the dictation, with what the comparisons need, worked out once. */
export interface Clause {
  text: string;
  /** Its report line (0-based); -1 for the dictation. */
  line: number;
  sentence: number;
  /** Its comparison keys as vocabulary key ids, each once, in the order first written. */
  keys: number[];
  /** The sides named, as a mask of SIDE_BITS. */
  sides: number;
  findings: FindingMention[];
  measurements: Measurement[];
  /** The identities of its measurements, in order. */
  measurementKeys: string[];
  /** Whether it spells out a number: its measurements were read from the text with digits put in. */
  spelled: boolean;
  /** Whether its text as written has a digit. */
  hasDigit: boolean;
}

export const SIDE_BITS: Record<Side, number> = { left: 1, right: 2, bilateral: 4 };

// ---- Vocabulary -------------------------------------------------------------------------------

const NUMBER_WORD = 1;
const PRE_CUE = 2;
const NOT_SEEN = 4;
const NEW_STATEMENT = 8;

/** Past this many words the vocabulary starts afresh, at the start of a run (a flood of odd words). */
const MOST_WORDS = 50_000;

/**
 * The words met so far, by id, with what the guard needs of each. Words are found by a hash of
 * their letters in lower case, straight from the text, so a known word costs no new string.
 */
class Vocabulary {
  readonly words: string[] = [];
  readonly flags: number[] = [];
  /** Key id per word; -1 for a word that is not a key. */
  readonly keys: number[] = [];
  readonly sides: number[] = [];
  readonly groups: (string | null)[] = [];
  readonly pairs: (ReadonlyMap<string, string> | null)[] = [];
  /** Per word: the id of the word with which it takes back what follows; -1 for none. */
  readonly cuePairs: number[] = [];
  private readonly hashes: number[] = [];
  private readonly keyIds = new Map<string, number>();
  /** Open addressing: word id + 1 per slot, 0 for an empty slot. */
  private slots = new Int32Array(4096);

  readonly not: number;
  readonly absent: number;
  readonly ruled: number;
  readonly out: number;
  readonly and: number;

  constructor() {
    this.not = this.idOfWord('not');
    this.absent = this.idOfWord('absent');
    this.ruled = this.idOfWord('ruled');
    this.out = this.idOfWord('out');
    this.and = this.idOfWord('and');
  }

  get size(): number {
    return this.words.length;
  }

  get keyCount(): number {
    return this.keyIds.size;
  }

  idOfWord(word: string): number {
    let hash = HASH_START;
    for (let i = 0; i < word.length; i += 1) hash = hashStep(hash, word.charCodeAt(i));
    return this.idOf(word, 0, word.length, hash);
  }

  /** The id of the word text[start, end) (ASCII letters, either case), whose hash is given. */
  idOf(text: string, start: number, end: number, hash: number): number {
    const mask = this.slots.length - 1;
    let slot = hash & mask;
    for (;;) {
      const entry = this.slots[slot];
      if (entry === 0) break;
      const id = entry - 1;
      if (this.hashes[id] === hash && sameWord(this.words[id], text, start, end)) return id;
      slot = (slot + 1) & mask;
    }
    const id = this.add(text.slice(start, end).toLowerCase(), hash);
    this.slots[slot] = id + 1;
    if (this.words.length * 2 > this.slots.length) this.grow();
    return id;
  }

  private add(word: string, hash: number): number {
    const id = this.words.length;
    const traits = wordTraits(word);
    this.words.push(word);
    this.hashes.push(hash);
    this.flags.push((traits.numberWord ? NUMBER_WORD : 0) | (traits.preCue ? PRE_CUE : 0) | (traits.notSeen ? NOT_SEEN : 0) | (traits.newStatement ? NEW_STATEMENT : 0));
    let key = -1;
    if (traits.key !== null) {
      key = this.keyIds.get(traits.key) ?? this.keyIds.size;
      if (key === this.keyIds.size) this.keyIds.set(traits.key, key);
    }
    this.keys.push(key);
    this.sides.push(traits.side === null ? 0 : SIDE_BITS[traits.side]);
    this.groups.push(traits.group);
    this.pairs.push(traits.pairs);
    this.cuePairs.push(-1);
    // The second word of a cue is looked up after this word has its place.
    if (traits.cuePair !== null) this.cuePairs[id] = this.idOfWord(traits.cuePair);
    return id;
  }

  private grow() {
    const slots = new Int32Array(this.slots.length * 2);
    const mask = slots.length - 1;
    for (let id = 0; id < this.words.length; id += 1) {
      let slot = this.hashes[id] & mask;
      while (slots[slot] !== 0) slot = (slot + 1) & mask;
      slots[slot] = id + 1;
    }
    this.slots = slots;
  }
}

const HASH_START = 2166136261 | 0;
/** One letter into the hash, in lower case (the letters are ASCII). */
const hashStep = (hash: number, code: number) => Math.imul(hash ^ (code | 32), 16777619);

function sameWord(word: string, text: string, start: number, end: number): boolean {
  if (word.length !== end - start) return false;
  for (let i = 0; i < word.length; i += 1) if ((text.charCodeAt(start + i) | 32) !== word.charCodeAt(i)) return false;
  return true;
}

let vocabulary = new Vocabulary();
/** Per key id: the clause that last took the key (each key once per clause). */
let keyStamps = new Int32Array(1024);
let clauseStamp = 0;

/**
 * To be called before a run of the guard: true when the vocabulary started afresh, so that
 * clauses read before (whose key ids belong to the old one) must be read again.
 */
export function startReading(): boolean {
  if (vocabulary.size <= MOST_WORDS) return false;
  vocabulary = new Vocabulary();
  keyStamps = new Int32Array(1024);
  clauseStamp = 0;
  return true;
}

/** The number of key ids given out so far: key ids are below it. */
export function keyCount(): number {
  return vocabulary.keyCount;
}

// ---- Characters -------------------------------------------------------------------------------

/** ASCII letters: the letters of a word (other letters break a word, as in wordsOf). */
const isLetter = (c: number) => ((c | 32) - 97) >>> 0 < 26;
/** Also false for NaN, the code of a position outside the text. */
const isDigit = (c: number) => c >= 48 && c <= 57;
/** A character of \w: letter, digit or underscore. */
const isWordChar = (c: number) => isLetter(c) || isDigit(c) || c === 95;

/** The white space trim() removes. */
function isSpace(c: number): boolean {
  if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
  if (c < 160) return false;
  return c === 160 || c === 5760 || (c >= 8192 && c <= 8202) || c === 8232 || c === 8233 || c === 8239 || c === 8287 || c === 12288 || c === 65279;
}

function hasLetterOrDigit(text: string, start: number, end: number): boolean {
  for (let i = start; i < end; i += 1) {
    const c = text.charCodeAt(i);
    if (isLetter(c) || isDigit(c)) return true;
  }
  return false;
}

/** Whether text[start, end), a run of \w, is a word that turns to another statement. */
function turnsStatement(text: string, start: number, end: number): boolean {
  const length = end - start;
  if (length !== 3 && length !== 5 && length !== 7 && length !== 8) return false;
  const first = text.charCodeAt(start) | 32;
  if (length === 3) return first === 98 && sameWord('but', text, start, end);
  if (length === 5) return first === 119 && sameWord('while', text, start, end);
  if (length === 8) return first === 97 && sameWord('although', text, start, end);
  return first === 104 ? sameWord('however', text, start, end) : first === 119 && sameWord('whereas', text, start, end);
}

/** Letters whose lower case is or holds an ASCII letter (İ, the Kelvin sign): read by toLowerCase. */
const hasOddLetter = (text: string) => text.includes('\u0130') || text.includes('\u212a');

// ---- Clauses ----------------------------------------------------------------------------------

/** The word ids of the clause being read. */
let wordIds = new Int32Array(256);
let wordCount = 0;

/** Reads the words of text[start, end) into wordIds; answers whether one is a spelled-out number. */
function readWords(text: string, start: number, end: number): boolean {
  wordCount = 0;
  // A clause has at most one word for every two characters.
  if (wordIds.length <= (end - start) >> 1) wordIds = new Int32Array(end - start);
  const { flags } = vocabulary;
  let numberWord = false;
  let i = start;
  while (i < end) {
    let c = text.charCodeAt(i);
    if (!isLetter(c)) {
      i += 1;
      continue;
    }
    const from = i;
    let hash = HASH_START;
    do {
      hash = hashStep(hash, c);
      i += 1;
      c = i < end ? text.charCodeAt(i) : 0;
    } while (isLetter(c));
    const id = vocabulary.idOf(text, from, i, hash);
    if ((flags[id] & NUMBER_WORD) !== 0) numberWord = true;
    wordIds[wordCount++] = id;
  }
  return numberWord;
}

function readWordsOf(text: string, odd: boolean): boolean {
  const source = odd ? text.toLowerCase() : text;
  return readWords(source, 0, source.length);
}

function readClause(text: string, start: number, end: number, sentence: number, odd: boolean): Clause {
  const clauseText = text.slice(start, end);
  let hasDigit = false;
  for (let i = start; i < end && !hasDigit; i += 1) hasDigit = isDigit(text.charCodeAt(i));
  const spelled = odd ? readWordsOf(clauseText, true) : readWords(text, start, end);
  let measurements: Measurement[] = [];
  if (spelled) {
    const digits = digitsForWords(clauseText);
    readWordsOf(digits, odd);
    measurements = measurementsIn(digits);
  } else if (hasDigit) {
    measurements = measurementsIn(clauseText);
  }

  const { keys: keyOfWord, sides: sideOfWord } = vocabulary;
  clauseStamp += 1;
  if (keyStamps.length < vocabulary.keyCount) {
    const grown = new Int32Array(Math.max(vocabulary.keyCount, keyStamps.length * 2));
    grown.set(keyStamps);
    keyStamps = grown;
  }
  const keys: number[] = [];
  let sides = 0;
  for (let i = 0; i < wordCount; i += 1) {
    const id = wordIds[i];
    sides |= sideOfWord[id];
    const key = keyOfWord[id];
    if (key >= 0 && keyStamps[key] !== clauseStamp) {
      keyStamps[key] = clauseStamp;
      keys.push(key);
    }
  }
  return {
    text: clauseText,
    line: -1,
    sentence,
    keys,
    sides,
    findings: findingsOfWords(),
    measurements,
    measurementKeys: measurements.length === 0 ? [] : measurements.map(measurementKey),
    spelled,
    hasDigit,
  };
}

const EMPTY_FINDINGS: FindingMention[] = [];
/** Scratch for one clause: where its mentions stand, its cues and the ends of its statements. */
let mentionAt = new Int32Array(64);
let preCues = new Int32Array(64);
let postCues = new Int32Array(64);
let statementEnds = new Int32Array(64);

/** Whether a statement ends strictly between two word positions. */
function endsBetween(ends: number, from: number, to: number): boolean {
  for (let e = 0; e < ends; e += 1) if (statementEnds[e] > from && statementEnds[e] < to) return true;
  return false;
}

/**
 * The abnormal terms of the clause in wordIds, and whether each is taken back: the rules of
 * findingsInWords, over word ids.
 */
function findingsOfWords(): FindingMention[] {
  const { words, groups, pairs, flags, cuePairs } = vocabulary;
  const count = wordCount;
  if (mentionAt.length < count) {
    mentionAt = new Int32Array(count * 2);
    preCues = new Int32Array(count * 2);
    postCues = new Int32Array(count * 2);
    statementEnds = new Int32Array(count * 2);
  }
  let mentions: FindingMention[] | null = null;
  let mentionCount = 0;
  for (let i = 0; i < count; i += 1) {
    const id = wordIds[i];
    const second = pairs[id];
    if (second !== null && i + 1 < count) {
      const pair = second.get(words[wordIds[i + 1]]);
      if (pair !== undefined) {
        (mentions ??= []).push({ term: pair, text: `${words[id]} ${words[wordIds[i + 1]]}`, negated: false });
        mentionAt[mentionCount++] = i;
        i += 1;
        continue;
      }
    }
    const group = groups[id];
    if (group !== null) {
      (mentions ??= []).push({ term: group, text: words[id], negated: false });
      mentionAt[mentionCount++] = i;
    }
  }
  if (mentions === null) return EMPTY_FINDINGS;

  let pre = 0;
  let post = 0;
  let ends = 0;
  const { not, absent, ruled, out, and } = vocabulary;
  for (let i = 0; i < count; i += 1) {
    const id = wordIds[i];
    const next = i + 1 < count ? wordIds[i + 1] : -1;
    if (id === not && next >= 0 && (flags[next] & NOT_SEEN) !== 0) postCues[post++] = i;
    else if ((flags[id] & PRE_CUE) !== 0) preCues[pre++] = i;
    else if (next >= 0 && cuePairs[id] === next) preCues[pre++] = i + 1;
    else if (id === absent || (id === ruled && next === out)) postCues[post++] = i;
    else if (id === and && next >= 0 && (flags[next] & NEW_STATEMENT) !== 0) statementEnds[ends++] = i;
  }
  for (let m = 0; m < mentionCount; m += 1) {
    const at = mentionAt[m];
    let negated = false;
    for (let c = 0; c < pre && !negated; c += 1) negated = preCues[c] < at && !endsBetween(ends, preCues[c], at);
    for (let c = 0; c < post && !negated; c += 1) negated = postCues[c] > at && !endsBetween(ends, at, postCues[c]);
    mentions[m].negated = negated;
  }
  return mentions;
}

// ---- Sentences --------------------------------------------------------------------------------

/** A text read into clauses, sentence by sentence, and its sentences as written. */
export interface TextReading {
  sentences: Clause[][];
  sentenceTexts: string[];
  /** Whether a spelled-out number may stand in it: without one, its digits are all it names. */
  numberWord: boolean;
}

/**
 * The clauses of a text, sentence by sentence: sentences end at line breaks, ";", "!", "?" and a
 * full stop that is not a decimal point; clauses at a comma not before a digit and at "but",
 * "however", "whereas", "although" and "while". Pieces without a letter or digit are left out.
 */
export function readText(text: string): TextReading {
  const reading: TextReading = { sentences: [], sentenceTexts: [], numberWord: false };
  const odd = hasOddLetter(text);
  let start = 0;
  for (let i = 0; i <= text.length; i += 1) {
    const c = i < text.length ? text.charCodeAt(i) : -1;
    const ends = c === 46 ? !(isDigit(text.charCodeAt(i - 1)) && isDigit(text.charCodeAt(i + 1))) : c === -1 || c === 10 || c === 59 || c === 33 || c === 63;
    if (!ends) continue;
    readSentence(text, start, i, odd, reading);
    start = i + 1;
  }
  return reading;
}

function readSentence(text: string, start: number, end: number, odd: boolean, reading: TextReading) {
  while (start < end && isSpace(text.charCodeAt(start))) start += 1;
  while (end > start && isSpace(text.charCodeAt(end - 1))) end -= 1;
  if (!hasLetterOrDigit(text, start, end)) return;
  const clauses: Clause[] = [];
  let from = start;
  let i = start;
  while (i < end) {
    const c = text.charCodeAt(i);
    if (c === 44) {
      // The character after the sentence's end is white space or its full stop: never a digit.
      if (!isDigit(text.charCodeAt(i + 1))) {
        addClause(text, from, i, odd, clauses, reading);
        from = i + 1;
      }
      i += 1;
    } else if (isWordChar(c)) {
      const word = i;
      while (i < end && isWordChar(text.charCodeAt(i))) i += 1;
      if (turnsStatement(text, word, i)) {
        addClause(text, from, word, odd, clauses, reading);
        from = i;
      }
    } else {
      i += 1;
    }
  }
  addClause(text, from, end, odd, clauses, reading);
  reading.sentences.push(clauses);
  reading.sentenceTexts.push(text.slice(start, end));
}

function addClause(text: string, from: number, to: number, odd: boolean, clauses: Clause[], reading: TextReading) {
  while (from < to && isSpace(text.charCodeAt(from))) from += 1;
  while (to > from && isSpace(text.charCodeAt(to - 1))) to -= 1;
  if (!hasLetterOrDigit(text, from, to)) return;
  const clause = readClause(text, from, to, reading.sentences.length, odd);
  if (clause.spelled) reading.numberWord = true;
  clauses.push(clause);
}
