/**
 * Reading a text into the clauses the guard compares. The splitting and the words are left to
 * the string functions of guardText (native string and pattern work, quick even before the
 * script engine has optimised this code, which is what a report read for the first time meets);
 * each word is then looked up once in a vocabulary of the words met so far, which knows its key,
 * side, finding group and part in a negation. Reports repeat a small vocabulary, so reading one
 * never read before costs a look-up per word.
 */
import {
  clausesOf,
  digitsForWords,
  measurementKey,
  measurementsIn,
  sentencesOf,
  wordsOf,
  wordTraits,
  type FindingMention,
  type Measurement,
  type Side,
} from './guardText';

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
const NOT = 16;
const ABSENT = 32;
const RULED = 64;
const OUT = 128;
const AND = 256;
/** Takes part in findings: names a finding group, alone or as the first of two words. */
const FINDING = 512;

const CUE_FLAGS: Record<string, number> = { not: NOT, absent: ABSENT, ruled: RULED, out: OUT, and: AND };

/** What the guard needs of one word, worked out the first time it is met. */
interface WordInfo {
  /** The word in lower case. */
  word: string;
  /** Its key id; -1 for a word that is not a key. */
  key: number;
  /** Its side, as SIDE_BITS. */
  side: number;
  flags: number;
  group: string | null;
  pairs: ReadonlyMap<string, string> | null;
  /** The word with which this one takes back what follows ("negative" → "for"). */
  cuePair: WordInfo | null;
}

/** Past this many words the vocabulary starts afresh, at the start of a run (a flood of odd words). */
const MOST_WORDS = 50_000;

let vocabulary = new Map<string, WordInfo>();
let keyIds = new Map<string, number>();
/** Per key id: the clause that last took the key (each key once per clause). */
let keyStamps = new Int32Array(1024);
let clauseStamp = 0;

/** The entry of a word in any case: each spelling is kept, and shares the entry of its lower case. */
function infoOf(written: string): WordInfo {
  const known = vocabulary.get(written);
  if (known !== undefined) return known;
  const word = written.toLowerCase();
  const info = vocabulary.get(word) ?? learn(word);
  if (word !== written) vocabulary.set(written, info);
  return info;
}

function learn(word: string): WordInfo {
  const traits = wordTraits(word);
  let key = -1;
  if (traits.key !== null) {
    key = keyIds.get(traits.key) ?? keyIds.size;
    if (key === keyIds.size) keyIds.set(traits.key, key);
  }
  const flags =
    (traits.numberWord ? NUMBER_WORD : 0) |
    (traits.preCue ? PRE_CUE : 0) |
    (traits.notSeen ? NOT_SEEN : 0) |
    (traits.newStatement ? NEW_STATEMENT : 0) |
    (Object.hasOwn(CUE_FLAGS, word) ? CUE_FLAGS[word] : 0) |
    (traits.group !== null || traits.pairs !== null ? FINDING : 0);
  const info: WordInfo = { word, key, side: traits.side === null ? 0 : SIDE_BITS[traits.side], flags, group: traits.group, pairs: traits.pairs, cuePair: null };
  vocabulary.set(word, info);
  if (traits.cuePair !== null) info.cuePair = infoOf(traits.cuePair);
  return info;
}

/**
 * To be called before a run of the guard: true when the vocabulary started afresh, so that
 * clauses read before (whose key ids belong to the old one) must be read again.
 */
export function startReading(): boolean {
  if (vocabulary.size <= MOST_WORDS) return false;
  vocabulary = new Map();
  keyIds = new Map();
  keyStamps = new Int32Array(1024);
  clauseStamp = 0;
  return true;
}

/** The number of key ids given out so far: key ids are below it. */
export function keyCount(): number {
  return keyIds.size;
}

// ---- Clauses ----------------------------------------------------------------------------------

const DIGIT = /\d/;

/** What is known of each word of the clause being read (slots past wordCount are stale). */
const clauseInfos: WordInfo[] = [];
let wordCount = 0;

/** Letters whose lower case is or holds an ASCII letter (İ, the Kelvin sign). */
const ODD_LETTER = /[\u0130\u212a]/;
/** The words of wordsOf, in the case written: without the odd letters above, the same runs. */
const WORD = /[a-z]+/gi;
const NO_WORDS: string[] = [];

/** Looks the words of a text up; answers whether one is a spelled-out number. */
function readWords(text: string): boolean {
  // Words are looked up as written (the vocabulary knows each spelling), which spares a copy in lower case.
  const words = ODD_LETTER.test(text) ? wordsOf(text) : (text.match(WORD) ?? NO_WORDS);
  wordCount = words.length;
  let numberWord = false;
  for (let i = 0; i < wordCount; i += 1) {
    const info = infoOf(words[i]);
    clauseInfos[i] = info;
    if ((info.flags & NUMBER_WORD) !== 0) numberWord = true;
  }
  return numberWord;
}

function readClause(text: string, sentence: number): Clause {
  const hasDigit = DIGIT.test(text);
  const spelled = readWords(text);
  let measurements = NO_MEASUREMENTS;
  if (spelled) {
    const digits = digitsForWords(text);
    readWords(digits);
    measurements = measurementsIn(digits);
  } else if (hasDigit) {
    measurements = measurementsIn(text);
  }

  clauseStamp += 1;
  if (keyStamps.length < keyIds.size) {
    const grown = new Int32Array(Math.max(keyIds.size, keyStamps.length * 2));
    grown.set(keyStamps);
    keyStamps = grown;
  }
  const keys: number[] = [];
  let sides = 0;
  let named = false;
  for (let i = 0; i < wordCount; i += 1) {
    const info = clauseInfos[i];
    sides |= info.side;
    if ((info.flags & FINDING) !== 0) named = true;
    const key = info.key;
    if (key >= 0 && keyStamps[key] !== clauseStamp) {
      keyStamps[key] = clauseStamp;
      keys.push(key);
    }
  }
  return {
    text,
    line: -1,
    sentence,
    keys,
    sides,
    findings: named ? findingsOfWords() : EMPTY_FINDINGS,
    measurements,
    measurementKeys: measurements.length === 0 ? NO_MEASUREMENT_KEYS : measurements.map(measurementKey),
    spelled,
    hasDigit,
  };
}

/** Shared by the clauses without findings or measurements; never written to. */
const EMPTY_FINDINGS: FindingMention[] = [];
const NO_MEASUREMENTS: Measurement[] = [];
const NO_MEASUREMENT_KEYS: string[] = [];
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
 * The abnormal terms of the clause just read, and whether each is taken back: the rules of
 * findingsInWords, over the words' vocabulary entries.
 */
function findingsOfWords(): FindingMention[] {
  const count = wordCount;
  const infos = clauseInfos;
  if (mentionAt.length < count) {
    mentionAt = new Int32Array(count * 2);
    preCues = new Int32Array(count * 2);
    postCues = new Int32Array(count * 2);
    statementEnds = new Int32Array(count * 2);
  }
  let mentions: FindingMention[] | null = null;
  let mentionCount = 0;
  for (let i = 0; i < count; i += 1) {
    const info = infos[i];
    if ((info.flags & FINDING) === 0) continue;
    if (info.pairs !== null && i + 1 < count) {
      const pair = info.pairs.get(infos[i + 1].word);
      if (pair !== undefined) {
        (mentions ??= []).push({ term: pair, text: `${info.word} ${infos[i + 1].word}`, negated: false });
        mentionAt[mentionCount++] = i;
        i += 1;
        continue;
      }
    }
    if (info.group !== null) {
      (mentions ??= []).push({ term: info.group, text: info.word, negated: false });
      mentionAt[mentionCount++] = i;
    }
  }
  if (mentions === null) return EMPTY_FINDINGS;

  let pre = 0;
  let post = 0;
  let ends = 0;
  for (let i = 0; i < count; i += 1) {
    const flags = infos[i].flags;
    const next = i + 1 < count ? infos[i + 1] : null;
    if ((flags & NOT) !== 0 && next !== null && (next.flags & NOT_SEEN) !== 0) postCues[post++] = i;
    else if ((flags & PRE_CUE) !== 0) preCues[pre++] = i;
    else if (next !== null && infos[i].cuePair === next) preCues[pre++] = i + 1;
    else if ((flags & ABSENT) !== 0 || ((flags & RULED) !== 0 && next !== null && (next.flags & OUT) !== 0)) postCues[post++] = i;
    else if ((flags & AND) !== 0 && next !== null && (next.flags & NEW_STATEMENT) !== 0) statementEnds[ends++] = i;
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

/** The clauses of a text, sentence by sentence, as sentencesOf and clausesOf split it. */
export function readText(text: string): TextReading {
  const sentenceTexts = sentencesOf(text);
  const sentences: Clause[][] = [];
  let numberWord = false;
  for (let s = 0; s < sentenceTexts.length; s += 1) {
    const clauseTexts = clausesOf(sentenceTexts[s]);
    const clauses: Clause[] = [];
    for (let c = 0; c < clauseTexts.length; c += 1) {
      const clause = readClause(clauseTexts[c], s);
      if (clause.spelled) numberWord = true;
      clauses.push(clause);
    }
    sentences.push(clauses);
  }
  return { sentences, sentenceTexts, numberWord };
}
