/**
 * The text side of the meaning-change guard: sentences and clauses, spelled-out numbers,
 * measurements with their units, negation scope, sides and the comparison keys of a clause.
 * Pure functions over strings; nothing here knows about reports or dictation as such.
 */

// ---- Numbers ----------------------------------------------------------------------------------

const UNITS: Record<string, number> = {
  zero: 0, one: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9, ten: 10,
  eleven: 11, twelve: 12, thirteen: 13, fourteen: 14, fifteen: 15, sixteen: 16, seventeen: 17,
  eighteen: 18, nineteen: 19, twenty: 20,
};
const TENS: Record<string, number> = { thirty: 30, forty: 40, fifty: 50, sixty: 60, seventy: 70, eighty: 80, ninety: 90 };
const DIGIT_WORDS = 'zero|one|two|three|four|five|six|seven|eight|nine';
const NUMBER_WORD = `(?:twenty|thirty|forty|fifty|sixty|seventy|eighty|ninety)(?:[ -](?:${DIGIT_WORDS}))?|${Object.keys(UNITS).join('|')}|thirty|forty|fifty|sixty|seventy|eighty|ninety`;
const SPELLED = new RegExp(`\\b(${NUMBER_WORD})(?:\\s+point\\s+(${DIGIT_WORDS}))?\\b`, 'gi');

function wordValue(word: string): number {
  const parts = word.toLowerCase().split(/[ -]/);
  if (parts.length === 2) return (TENS[parts[0]] ?? UNITS[parts[0]]) + UNITS[parts[1]];
  return UNITS[parts[0]] ?? TENS[parts[0]];
}

/**
 * Spelled-out numbers written as digits ("two point five" → "2.5", "forty five" → "45").
 * "one" before a word that is not a unit stays a word ("one lesion" is a count, kept as 1 too,
 * but "no one" reads the same either way), so every number word becomes digits.
 */
const NUMBER_WORDS = new Set([...Object.keys(UNITS), ...Object.keys(TENS)]);

/** Whether a text has a spelled-out number at all (a cheap test before rewriting it). */
export function hasNumberWord(words: readonly string[]): boolean {
  return words.some((word) => NUMBER_WORDS.has(word));
}

export function digitsForWords(text: string): string {
  return text.replace(SPELLED, (_match, whole: string, decimal: string | undefined) => {
    const value = wordValue(whole);
    return decimal === undefined ? String(value) : `${value}.${UNITS[decimal.toLowerCase()]}`;
  });
}

// ---- Measurements -----------------------------------------------------------------------------

export type Dimension = 'length' | 'volume' | 'density' | 'percent';

/** A measurement: its values in the dimension's base unit (mm, ml, HU, %), in order. */
export interface Measurement {
  dimension: Dimension;
  values: number[];
  /** The measurement as written. */
  text: string;
  /** Where it starts in the text it was read from. */
  index: number;
}

const UNIT_PATTERN =
  '(mm|millimet(?:er|re)s?|cm|centimet(?:er|re)s?|ml|millilit(?:er|re)s?|cc|cubic centimet(?:er|re)s?|hu|hounsfield units?|%|percent|per cent)';
const NUM = '(\\d+(?:\\.\\d+)?)';
const BY = '\\s*(?:x|×|by)\\s*';
const MEASUREMENT = new RegExp(`(?<![\\w.])${NUM}(?:${BY}${NUM})?(?:${BY}${NUM})?\\s*${UNIT_PATTERN}(?![a-z])`, 'gi');

interface Unit {
  dimension: Dimension;
  factor: number;
}
const MM: Unit = { dimension: 'length', factor: 1 };
const CM: Unit = { dimension: 'length', factor: 10 };
const HU: Unit = { dimension: 'density', factor: 1 };
const PERCENT: Unit = { dimension: 'percent', factor: 1 };
const ML: Unit = { dimension: 'volume', factor: 1 };

function unitOf(unit: string): Unit {
  const u = unit.toLowerCase();
  if (u === 'mm' || u.startsWith('millimet')) return MM;
  if (u === 'cm' || u.startsWith('centimet')) return CM;
  if (u === 'hu' || u.startsWith('hounsfield')) return HU;
  if (u === '%' || u.startsWith('per')) return PERCENT;
  return ML;
}

/** Rounded so that 2.1 cm and 21 mm compare equal despite floating point. */
const canonical = (value: number) => Math.round(value * 1e6) / 1e6;

/** Every measurement in a text whose number words are already digits. */
export function measurementsIn(text: string): Measurement[] {
  const found: Measurement[] = [];
  if (!/\d/.test(text)) return found;
  // exec on the shared pattern rather than matchAll, which copies the pattern on every call.
  MEASUREMENT.lastIndex = 0;
  for (let match = MEASUREMENT.exec(text); match !== null; match = MEASUREMENT.exec(text)) {
    const { dimension, factor } = unitOf(match[4]);
    const values: number[] = [];
    for (let g = 1; g <= 3; g += 1) if (match[g] !== undefined) values.push(canonical(Number(match[g]) * factor));
    found.push({ dimension, values, text: match[0].trim(), index: match.index });
  }
  return found;
}

/** The identity of a measurement for comparison: the dimension and the values, order ignored. */
export function measurementKey(m: Pick<Measurement, 'dimension' | 'values'>): string {
  if (m.values.length === 1) return `${m.dimension}:${m.values[0]}`;
  return `${m.dimension}:${[...m.values].sort((a, b) => a - b).join('x')}`;
}

/** A number standing on its own: not part of a word ("T2", "L4"), a date or a list number. */
const BARE_NUMBER = /(?<![\w./-])(\d+(?:\.\d+)?)(?![\w/]|\.\d)/g;

export interface BareNumber {
  value: number;
  text: string;
  index: number;
}

/** Numbers in a text outside its measurements (given), without a list number at its start. */
export function bareNumbersIn(text: string, measurements: readonly Measurement[]): BareNumber[] {
  const listNumber = /^\s*\d+[.)]\s/.exec(text);
  const found: BareNumber[] = [];
  BARE_NUMBER.lastIndex = 0;
  for (let match = BARE_NUMBER.exec(text); match !== null; match = BARE_NUMBER.exec(text)) {
    const at = match.index;
    if (listNumber && at < listNumber[0].length) continue;
    if (measurements.some((m) => at >= m.index && at < m.index + m.text.length)) continue;
    found.push({ value: canonical(Number(match[1])), text: match[1], index: at });
  }
  return found;
}

const NUMBER = /\d+(?:\.\d+)?/g;

/** Every numeric value a text names, measurements and bare numbers alike, as written. */
export function allNumbersIn(text: string): number[] {
  const values: number[] = [];
  NUMBER.lastIndex = 0;
  for (let match = NUMBER.exec(text); match !== null; match = NUMBER.exec(text)) values.push(canonical(Number(match[0])));
  return values;
}

// ---- Sentences and clauses --------------------------------------------------------------------

/**
 * Sentences of a text: split at line breaks, at ";", "!", "?" and at a full stop that is not a
 * decimal point (the full stop of "2.1" joins digits on both sides).
 */
export function sentencesOf(text: string): string[] {
  return piecesOf(text, SENTENCE_BREAK);
}

const SENTENCE_BREAK = /\n|[;!?]|(?<!\d)\.|\.(?!\d)/g;
const LETTER_OR_DIGIT = /[a-z0-9]/i;

/** The white space trim() removes. */
function isSpace(c: number): boolean {
  if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
  if (c < 160) return false;
  return c === 160 || c === 5760 || (c >= 8192 && c <= 8202) || c === 8232 || c === 8233 || c === 8239 || c === 8287 || c === 12288 || c === 65279;
}

/** A character of \w: a letter, a digit or "_". */
function isWordChar(c: number): boolean {
  return (c >= 97 && c <= 122) || (c >= 65 && c <= 90) || (c >= 48 && c <= 57) || c === 95;
}

/**
 * The pieces of a text between the matches of a global pattern, trimmed, those without a letter
 * or digit left out: what split, trim and a filter give, found with test() so that the only new
 * strings are the pieces kept. A match is one character, or a whole word (the clause breaks).
 */
function piecesOf(text: string, breaks: RegExp): string[] {
  const pieces: string[] = [];
  let from = 0;
  breaks.lastIndex = 0;
  for (;;) {
    const found = breaks.test(text);
    const end = found ? breaks.lastIndex : text.length;
    let start = end;
    if (found) {
      start = end - 1;
      while (start > from && isWordChar(text.charCodeAt(start)) && isWordChar(text.charCodeAt(start - 1))) start -= 1;
    }
    let a = from;
    let b = start;
    while (a < b && isSpace(text.charCodeAt(a))) a += 1;
    while (b > a && isSpace(text.charCodeAt(b - 1))) b -= 1;
    if (a < b) {
      const piece = a === 0 && b === text.length ? text : text.slice(a, b);
      if (LETTER_OR_DIGIT.test(piece)) pieces.push(piece);
    }
    if (!found) return pieces;
    from = end;
  }
}

const CLAUSE_BREAK = /,(?!\d)|\b(?:but|however|whereas|although|while)\b/gi;

/** Clauses of a sentence: split at commas and at words that turn to another statement. */
export function clausesOf(sentence: string): string[] {
  return piecesOf(sentence, CLAUSE_BREAK);
}

// ---- Words -----------------------------------------------------------------------------------

const STOP_WORDS = new Set(
  (
    'a an the is are was were be been being there this that these those of in on at to for from by with as ' +
    'and or it its which who has have had also seen noted note measuring measures measure measured approximately about ' +
    'appears appear appearing likely identified demonstrated visualized visualised present evidence sign signs ' +
    'show shows showing within into over under upon than then very some any other per cent percent patient ' +
    'study there is x by mm cm ml cc hu hounsfield unit units millimeter millimeters millimetre millimetres ' +
    'centimeter centimeters centimetre centimetres milliliter milliliters size sized'
  ).split(' '),
);

/** Words that take a statement back; they are not comparison keys. */
const NEGATION_WORDS = new Set(['no', 'not', 'without', 'negative', 'absent', 'free', 'ruled', 'out', 'nor', 'none']);

export type Side = 'left' | 'right' | 'bilateral';
const SIDE_WORDS: Record<string, Side> = { left: 'left', right: 'right', bilateral: 'bilateral', both: 'bilateral', bilaterally: 'bilateral' };

/** Spellings and near-synonyms brought to one key, so that "renal" meets "kidney". */
const SYNONYMS: Record<string, string> = {
  renal: 'kidney', kidneys: 'kidney', pulmonary: 'lung', lungs: 'lung', hepatic: 'liver', splenic: 'spleen',
  calculus: 'stone', calculi: 'stone', stones: 'stone', haemorrhage: 'hemorrhage', hemorrhagic: 'hemorrhage',
  haematoma: 'hematoma', oedema: 'edema', tumour: 'tumor', fractures: 'fracture', fractured: 'fracture',
  pleura: 'pleural', ovarian: 'ovary', ovaries: 'ovary', adrenals: 'adrenal', femoral: 'femur', humeral: 'humerus',
  thyroidal: 'thyroid', cystic: 'cyst', nodular: 'nodule', lesions: 'lesion', masses: 'mass', hilar: 'hilum',
  dilatation: 'dilated', dilation: 'dilated', enlargement: 'enlarged', thickening: 'thickened',
};

/** A word in its comparison form: lower case, synonyms joined, a plural "s" dropped. */
export function keyOf(word: string): string {
  const lower = word.toLowerCase();
  const synonym = SYNONYMS[lower];
  if (synonym) return synonym;
  if (lower.length > 4 && lower.endsWith('s') && !/(ss|us|is)$/.test(lower)) {
    const single = lower.slice(0, -1);
    return SYNONYMS[single] ?? single;
  }
  return lower;
}

export function wordsOf(text: string): string[] {
  return text.toLowerCase().match(/[a-z]+/g) ?? [];
}

/** The sides a text names. */
export function sidesOf(text: string): Set<Side> {
  return sidesOfWords(wordsOf(text));
}

export function sidesOfWords(words: readonly string[]): Set<Side> {
  const sides = new Set<Side>();
  for (const word of words) {
    const side = SIDE_WORDS[word];
    if (side) sides.add(side);
  }
  return sides;
}

/** The comparison keys of a clause: its content words, without sides, negations and units. */
export function keysOf(text: string): string[] {
  return keysOfWords(wordsOf(text));
}

export function keysOfWords(words: readonly string[]): string[] {
  const keys: string[] = [];
  for (const word of words) {
    if (word.length < 2 || STOP_WORDS.has(word) || NEGATION_WORDS.has(word) || word in SIDE_WORDS) continue;
    const key = keyOf(word);
    if (!keys.includes(key)) keys.push(key);
  }
  return keys;
}

// ---- Findings and negation --------------------------------------------------------------------

/**
 * Words that name an abnormality, by the start of the word ("fractur" for fracture, fractures,
 * fractured). Each group is one term, so that "stone" and "calculus" are the same finding.
 */
const FINDING_GROUPS: [string, string[]][] = [
  ['effusion', ['effusion']],
  ['pneumothorax', ['pneumothora']],
  ['fracture', ['fractur']],
  ['mass', ['mass']],
  ['nodule', ['nodul']],
  ['lesion', ['lesion']],
  ['cyst', ['cyst']],
  ['stone', ['stone', 'calcul', 'lithiasis', 'gallstone']],
  ['hydronephrosis', ['hydroneph', 'hydroureter']],
  ['consolidation', ['consolidat', 'pneumonia', 'infiltrat']],
  ['atelectasis', ['atelecta']],
  ['opacity', ['opacit']],
  ['edema', ['edema', 'oedema']],
  ['hemorrhage', ['hemorrhag', 'haemorrhag', 'bleed']],
  ['hematoma', ['hematoma', 'haematoma']],
  ['infarct', ['infarct', 'ischemi', 'ischaemi']],
  ['aneurysm', ['aneurysm']],
  ['dissection', ['dissection']],
  ['thrombus', ['thromb', 'clot', 'embol']],
  ['stenosis', ['stenos', 'narrowing']],
  ['occlusion', ['occlu']],
  ['obstruction', ['obstruct']],
  ['dilated', ['dilat']],
  ['enlarged', ['enlarg', 'megaly']],
  ['thickened', ['thicken']],
  ['collection', ['collection', 'abscess']],
  ['ascites', ['ascites', 'free fluid']],
  ['lymphadenopathy', ['lymphadenopath', 'adenopath']],
  ['hernia', ['hernia']],
  ['tear', ['tear', 'rupture']],
  ['perforation', ['perforat', 'pneumoperitoneum', 'free air']],
  ['calcification', ['calcific']],
  ['metastasis', ['metasta']],
  ['tumor', ['tumor', 'tumour', 'neoplas', 'malignan']],
  ['polyp', ['polyp']],
  ['inflammation', ['inflamm', 'itis']],
  ['dislocation', ['dislocat', 'subluxat']],
  ['protrusion', ['protrusion', 'bulge', 'extrusion', 'herniat']],
  ['shift', ['midline shift', 'mass effect']],
  ['steatosis', ['steatosis', 'fatty infiltration']],
  ['emphysema', ['emphysema']],
  ['fibrosis', ['fibros']],
  ['hydrocephalus', ['hydrocephal']],
  ['contusion', ['contusion', 'laceration']],
  ['erosion', ['erosion', 'lytic', 'destruct']],
  ['plaque', ['plaque']],
];

/** Stems by their length, for a look-up of a word's start without scanning every stem. */
const STEMS = new Map<string, string>();
const STEM_LENGTHS: number[] = [];
for (const [group, stems] of FINDING_GROUPS) {
  for (const stem of stems) {
    if (stem === 'itis' || stem === 'megaly') continue;
    STEMS.set(stem, group);
    if (!STEM_LENGTHS.includes(stem.length)) STEM_LENGTHS.push(stem.length);
  }
}
STEM_LENGTHS.sort((a, b) => b - a);

/** First words of the two-word stems ("free fluid"): only these need the pair looked up. */
const PAIR_FIRST = new Set([...STEMS.keys()].filter((stem) => stem.includes(' ')).map((stem) => stem.split(' ')[0]));

/** The group of one word, worked out once per word: reports repeat their words a great deal. */
const wordGroups = new Map<string, string | null>();

function groupOfWord(word: string): string | null {
  const known = wordGroups.get(word);
  if (known !== undefined) return known;
  let group: string | null = null;
  for (const length of STEM_LENGTHS) {
    if (length > word.length) continue;
    const hit = STEMS.get(word.slice(0, length));
    if (hit) {
      group = hit;
      break;
    }
  }
  if (group === null && word.length > 5 && word.endsWith('itis')) group = 'inflammation';
  if (group === null && word.length > 6 && word.endsWith('megaly')) group = 'enlarged';
  // The vocabulary of reports is small; a flood of new words only starts the memory afresh.
  if (wordGroups.size > 20_000) wordGroups.clear();
  wordGroups.set(word, group);
  return group;
}

/** The finding group a word (or a word and the next, for "free fluid") starts, or null. */
function groupAt(words: readonly string[], i: number): { group: string; span: number } | null {
  const word = words[i];
  if (i + 1 < words.length && PAIR_FIRST.has(word)) {
    const pair = STEMS.get(`${word} ${words[i + 1]}`);
    if (pair) return { group: pair, span: 2 };
  }
  const group = groupOfWord(word);
  return group === null ? null : { group, span: 1 };
}

const PRE_CUE_WORDS = new Set(['no', 'not', 'without', 'nor']);
const PRE_CUE_PAIRS = new Set(['negative for', 'free of', 'none of']);
const NOT_SEEN = new Set(['seen', 'identified', 'visualized', 'visualised', 'present', 'demonstrated', 'detected']);
/**
 * Words after "and" that start a new, positive statement inside one clause ("no effusion and a
 * small pneumothorax"): the scope of a cue ends there.
 */
const NEW_STATEMENT = new Set(['a', 'an', 'the', 'there', 'small', 'mild', 'moderate', 'large', 'severe', 'minimal', 'trace', 'new']);

export interface FindingMention {
  /** The finding group ("stone" for calculus). */
  term: string;
  /** The words as written. */
  text: string;
  negated: boolean;
}

/**
 * The abnormal terms of a clause given as its words (lower case; a number is the word "#"),
 * and whether each is taken back: by "no", "not", "without", "negative for", "free of" before
 * it, or by "absent", "ruled out", "not seen" and their kind after it, within one statement.
 */
export function findingsInWords(words: readonly string[]): FindingMention[] {
  const mentions: { term: string; text: string; at: number }[] = [];
  for (let i = 0; i < words.length; i += 1) {
    const found = groupAt(words, i);
    if (!found) continue;
    mentions.push({ term: found.group, text: words.slice(i, i + found.span).join(' '), at: i });
    i += found.span - 1;
  }
  if (mentions.length === 0) return [];
  const pre: number[] = [];
  const post: number[] = [];
  const ends: number[] = [];
  for (let i = 0; i < words.length; i += 1) {
    const word = words[i];
    const next = words[i + 1];
    if (word === 'not' && next !== undefined && NOT_SEEN.has(next)) post.push(i);
    else if (PRE_CUE_WORDS.has(word)) pre.push(i);
    else if (next !== undefined && PRE_CUE_PAIRS.has(`${word} ${next}`)) pre.push(i + 1);
    else if (word === 'absent' || (word === 'ruled' && next === 'out')) post.push(i);
    else if (word === 'and' && next !== undefined && (NEW_STATEMENT.has(next) || next === '#')) ends.push(i);
  }
  const between = (from: number, to: number) => ends.some((end) => end > from && end < to);
  return mentions.map(({ term, text, at }) => {
    const before = pre.some((cue) => cue < at && !between(cue, at));
    const after = post.some((cue) => cue > at && !between(at, cue));
    return { term, text, negated: before || after };
  });
}

/** The words of a text for the finding test: lower case, numbers as "#". */
export function findingWordsOf(text: string): string[] {
  return text.toLowerCase().match(/[a-z]+|\d+(?:\.\d+)?/g)?.map((w) => (/^\d/.test(w) ? '#' : w)) ?? [];
}

/** The abnormal terms a clause names and whether each is taken back. */
export function findingsIn(clause: string): FindingMention[] {
  return findingsInWords(findingWordsOf(clause));
}

// ---- One word at a time -----------------------------------------------------------------------

/** Second words of the two-word stems by their first word ("free" → fluid, air). */
const PAIRS_BY_FIRST = new Map<string, Map<string, string>>();
for (const [stem, group] of STEMS) {
  const space = stem.indexOf(' ');
  if (space < 0) continue;
  const first = stem.slice(0, space);
  const seconds = PAIRS_BY_FIRST.get(first) ?? new Map<string, string>();
  seconds.set(stem.slice(space + 1), group);
  PAIRS_BY_FIRST.set(first, seconds);
}

/**
 * What the guard needs to know of one word (lower case, letters only), worked out with the same
 * tests as the functions above use on words, so that a reader that looks words up once gives
 * the same clauses.
 */
export interface WordTraits {
  /** A spelled-out number ("twelve"). */
  numberWord: boolean;
  /** Its comparison key; null for a word that is not one (short, a stop word, a negation, a side). */
  key: string | null;
  side: Side | null;
  /** The finding group the word names on its own. */
  group: string | null;
  /** For the first word of a two-word finding ("free fluid"): the group by the second word. */
  pairs: ReadonlyMap<string, string> | null;
  /** "no", "not", "without", "nor": takes back what follows. */
  preCue: boolean;
  /** "seen", "identified" and their kind: after "not", takes back what went before. */
  notSeen: boolean;
  /** After "and", starts a new statement. */
  newStatement: boolean;
  /** The word with which this one takes back what follows ("negative" → "for", "free" → "of"). */
  cuePair: string | null;
}

const CUE_PAIR_SECOND = new Map([...PRE_CUE_PAIRS].map((pair) => pair.split(' ') as [string, string]));

export function wordTraits(word: string): WordTraits {
  const excluded = word.length < 2 || STOP_WORDS.has(word) || NEGATION_WORDS.has(word) || word in SIDE_WORDS;
  return {
    numberWord: NUMBER_WORDS.has(word),
    key: excluded ? null : keyOf(word),
    side: Object.hasOwn(SIDE_WORDS, word) ? SIDE_WORDS[word] : null,
    group: groupOfWord(word),
    pairs: PAIRS_BY_FIRST.get(word) ?? null,
    preCue: PRE_CUE_WORDS.has(word),
    notSeen: NOT_SEEN.has(word),
    newStatement: NEW_STATEMENT.has(word),
    cuePair: CUE_PAIR_SECOND.get(word) ?? null,
  };
}
