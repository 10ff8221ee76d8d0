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

function unitOf(unit: string): { dimension: Dimension; factor: number } {
  const u = unit.toLowerCase();
  if (u === 'mm' || u.startsWith('millimet')) return { dimension: 'length', factor: 1 };
  if (u === 'cm' || u.startsWith('centimet')) return { dimension: 'length', factor: 10 };
  if (u === 'hu' || u.startsWith('hounsfield')) return { dimension: 'density', factor: 1 };
  if (u === '%' || u.startsWith('per')) return { dimension: 'percent', factor: 1 };
  return { dimension: 'volume', factor: 1 };
}

/** Rounded so that 2.1 cm and 21 mm compare equal despite floating point. */
const canonical = (value: number) => Math.round(value * 1e6) / 1e6;

/** Every measurement in a text whose number words are already digits. */
export function measurementsIn(text: string): Measurement[] {
  const found: Measurement[] = [];
  for (const match of text.matchAll(MEASUREMENT)) {
    const { dimension, factor } = unitOf(match[4]);
    const values = [match[1], match[2], match[3]].filter((v): v is string => v !== undefined).map((v) => canonical(Number(v) * factor));
    found.push({ dimension, values, text: match[0].trim(), index: match.index ?? 0 });
  }
  return found;
}

/** The identity of a measurement for comparison: the dimension and the values, order ignored. */
export function measurementKey(m: Pick<Measurement, 'dimension' | 'values'>): string {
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
  const taken = measurements.map((m) => [m.index, m.index + m.text.length] as const);
  const listNumber = /^\s*\d+[.)]\s/.exec(text);
  const found: BareNumber[] = [];
  for (const match of text.matchAll(BARE_NUMBER)) {
    const at = match.index ?? 0;
    if (listNumber && at < listNumber[0].length) continue;
    if (taken.some(([start, end]) => at >= start && at < end)) continue;
    found.push({ value: canonical(Number(match[1])), text: match[1], index: at });
  }
  return found;
}

/** Every numeric value a text names, measurements and bare numbers alike, as written. */
export function allNumbersIn(text: string): number[] {
  const values: number[] = [];
  for (const match of text.matchAll(/\d+(?:\.\d+)?/g)) values.push(canonical(Number(match[0])));
  return values;
}

// ---- Sentences and clauses --------------------------------------------------------------------

/**
 * Sentences of a text: split at line breaks, at ";", "!", "?" and at a full stop that is not a
 * decimal point (the full stop of "2.1" joins digits on both sides).
 */
export function sentencesOf(text: string): string[] {
  return text
    .split(/\n|[;!?]|(?<!\d)\.|\.(?!\d)/)
    .map((s) => s.trim())
    .filter((s) => /[a-z0-9]/i.test(s));
}

/** Clauses of a sentence: split at commas and at words that turn to another statement. */
export function clausesOf(sentence: string): string[] {
  return sentence
    .split(/,(?!\d)|\b(?:but|however|whereas|although|while)\b/i)
    .map((c) => c.trim())
    .filter((c) => /[a-z0-9]/i.test(c));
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
  const sides = new Set<Side>();
  for (const word of wordsOf(text)) {
    const side = SIDE_WORDS[word];
    if (side) sides.add(side);
  }
  return sides;
}

/** The comparison keys of a clause: its content words, without sides, negations and units. */
export function keysOf(text: string): string[] {
  const keys: string[] = [];
  for (const word of wordsOf(text)) {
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

const FINDING_PATTERN = new RegExp(
  `\\b(${FINDING_GROUPS.flatMap(([, stems]) => stems)
    .sort((a, b) => b.length - a.length)
    .map((stem) => (stem === 'itis' ? '[a-z]+itis' : stem === 'megaly' ? '[a-z]+megaly' : stem))
    .join('|')})[a-z]*`,
  'gi',
);

function groupOf(word: string): string {
  const lower = word.toLowerCase();
  if (/^[a-z]+itis/.test(lower) && !lower.startsWith('itis')) return 'inflammation';
  if (/megaly/.test(lower)) return 'enlarged';
  for (const [group, stems] of FINDING_GROUPS) if (stems.some((stem) => lower.startsWith(stem))) return group;
  return lower;
}

/** A cue that takes back what follows it in the clause ("no", "without", "negative for", "free of"). */
const PRE_CUES = /\b(?:no|not|without|negative for|free of|nor|none of)\b/gi;
/** A cue that takes back what came before it in the clause ("is absent", "was ruled out"). */
const POST_CUES = /\b(?:absent|ruled out|not (?:seen|identified|visuali[sz]ed|present|demonstrated|detected))\b/gi;
/**
 * Words after which a new, positive statement starts inside one clause ("no effusion and a small
 * pneumothorax"): the scope of a cue ends there.
 */
const SCOPE_END = /\band\s+(?=(?:a|an|the|there|small|mild|moderate|large|severe|minimal|trace|new|\d)\b)/gi;

export interface FindingMention {
  /** The finding group ("stone" for calculus). */
  term: string;
  /** The words as written. */
  text: string;
  negated: boolean;
}

/** The abnormal terms a clause names and whether each is taken back. */
export function findingsIn(clause: string): FindingMention[] {
  const mentions: { term: string; text: string; at: number }[] = [];
  for (const match of clause.matchAll(FINDING_PATTERN)) {
    mentions.push({ term: groupOf(match[0]), text: match[0], at: match.index ?? 0 });
  }
  if (mentions.length === 0) return [];
  const ends = [...clause.matchAll(SCOPE_END)].map((m) => m.index ?? 0);
  const pre = [...clause.matchAll(PRE_CUES)].map((m) => ({ at: m.index ?? 0, end: (m.index ?? 0) + m[0].length }));
  const post = [...clause.matchAll(POST_CUES)].map((m) => m.index ?? 0);
  return mentions.map((mention) => {
    // A cue before the term counts unless a new statement starts between them; "not seen" and
    // its kind after it count unless a new statement starts between them.
    const before = pre.some((cue) => {
      if (cue.end > mention.at) return false;
      if (post.includes(cue.at)) return false;
      return !ends.some((end) => end > cue.at && end < mention.at);
    });
    const after = post.some((at) => at > mention.at && !ends.some((end) => end > mention.at && end < at));
    return { term: mention.term, text: mention.text, negated: before || after };
  });
}
