/**
 * The meaning-change guard: compares what the radiologist dictated with the report text and
 * names the places where the report may say something else — a finding negated or affirmed the
 * other way, another side, another measurement, a number nobody dictated, or a dictated finding
 * that is missing. It only points; the radiologist decides.
 */
import { keyCount, readText, SIDE_BITS, startReading, type Clause } from './guardReading';
import { allNumbersIn, bareNumbersIn, digitsForWords, measurementsIn, sidesOf, type BareNumber, type FindingMention, type Side } from './guardText';

export type GuardKind = 'negation' | 'laterality' | 'number' | 'dropped';

export interface GuardFinding {
  /** Stable while the phrases stay the same, so an accepted finding stays accepted after edits. */
  id: string;
  kind: GuardKind;
  /** What was dictated; null for a number in the report that nobody dictated. */
  dictated: string | null;
  /** What the report says; null when the report has nothing for it. */
  report: string | null;
  /** The report line (0-based, in the text given) the finding is drawn on; null when none fits. */
  line: number | null;
}

export interface GuardInput {
  /** All final dictation that went into the report: the first dictation, answers and instructions. */
  dictation: string;
  /** The report text, lines separated by line breaks. */
  report: string;
  /** The template's fixed text: report lines found there are not the dictation's to check. */
  templateText?: string;
}

/** The share of a dictated clause's keys that a report clause has, to pick the clause it became. */
const MATCH_AT_LEAST = 0.5;
/** Below this share of its keys found anywhere in the report, a dictated sentence counts as dropped. */
const COVERED_AT_LEAST = 0.5;

/** A copy of a clause on another line. */
const placed = (clause: Clause, line: number): Clause => ({ ...clause, line });

/** A report line as the guard reads it, and the numbers outside measurements of its clauses. */
interface LineReading {
  /** Its clauses, placed on the line where the run that last used them found it. */
  clauses: Clause[];
  /** Per clause: its bare numbers (null for a clause without digits). */
  bare: (BareNumber[] | null)[];
  /** The run that last placed its clauses: a line repeated in one report gets copies. */
  run: number;
}

const EMPTY_LINE: LineReading = { clauses: [], bare: [], run: 0 };
/** Counts the runs of the guard, for LineReading.run. */
let runs = 0;

/**
 * Report lines already read, by their text: those of the run before and those of this run. The
 * report changes a line at a time while the guard runs on every change, so all other lines are
 * read from here; the reading depends on the text alone, so the results are the same as reading
 * afresh. Lines the last run did not have are let go, so the memory holds about one report.
 */
let linesBefore = new Map<string, LineReading>();
let linesNow = new Map<string, LineReading>();

function readLine(raw: string): LineReading {
  let reading = linesNow.get(raw) ?? linesBefore.get(raw);
  if (!reading) {
    const text = plainLine(raw);
    reading = EMPTY_LINE;
    if (/\S/.test(text)) {
      const { sentences } = readText(text);
      const clauses = sentences.length === 1 ? sentences[0] : sentences.flat();
      // Bare numbers are those outside the measurements as written.
      const bare: (BareNumber[] | null)[] = [];
      for (const c of clauses) bare.push(c.hasDigit ? bareNumbersIn(c.text, c.spelled ? measurementsIn(c.text) : c.measurements) : null);
      reading = { clauses, bare, run: 0 };
    }
  }
  linesNow.set(raw, reading);
  return reading;
}

/** What the guard needs of one dictated sentence, beyond its clauses. */
interface DictatedSentence {
  text: string;
  clauses: Clause[];
  /** Whether it says something: a measurement, a side or a finding it affirms. */
  significant: boolean;
  /** The keys of all its clauses, each once. */
  keys: number[];
  /** The identities of all its measurements. */
  measurementKeys: readonly string[];
  /** The finding groups it affirms. */
  positiveTerms: readonly string[];
  /** Its clause with the most keys (the first of equals); null for a sentence without clauses. */
  widest: Clause | null;
}

/** The dictation as the guard reads it; it changes far less often than the report. */
interface DictationReading {
  sentences: DictatedSentence[];
  measurementKeys: Set<string>;
  numbers: Set<number>;
  byTerm: Map<string, Clause[]>;
}

function readDictation(dictation: string): DictationReading {
  const reading = readText(dictation);
  const measurementKeys = new Set<string>();
  // Without a spelled-out number in it, the dictation's digits are all the numbers it names.
  const numbers = new Set<number>(allNumbersIn(reading.numberWord ? digitsForWords(dictation) : dictation));
  const sentences: DictatedSentence[] = [];
  const all: Clause[] = [];
  for (let s = 0; s < reading.sentences.length; s += 1) {
    const clauses = reading.sentences[s];
    let significant = false;
    let sentenceMeasurements = NONE;
    let positiveTerms = NONE;
    let widest: Clause | null = null;
    for (const clause of clauses) {
      all.push(clause);
      for (const key of clause.measurementKeys) {
        measurementKeys.add(key);
        if (sentenceMeasurements === NONE) sentenceMeasurements = [];
        sentenceMeasurements.push(key);
      }
      for (const m of clause.measurements) {
        // A length may be written in the other unit in the report: its value there counts as dictated.
        if (m.dimension === 'length') for (const v of m.values) numbers.add(Math.round((v / 10) * 1e6) / 1e6);
        for (const v of m.values) numbers.add(v);
      }
      if (clause.measurements.length > 0 || clause.sides !== 0) significant = true;
      for (const f of clause.findings) {
        if (f.negated) continue;
        significant = true;
        if (positiveTerms === NONE) positiveTerms = [];
        positiveTerms.push(f.term);
      }
      // The first of the clauses with the most keys.
      if (widest === null || clause.keys.length > widest.keys.length) widest = clause;
    }
    sentences.push({
      text: reading.sentenceTexts[s],
      clauses,
      significant,
      keys: clauses.length === 1 ? clauses[0].keys : keysOfAll(clauses),
      measurementKeys: sentenceMeasurements,
      positiveTerms,
      widest,
    });
  }
  return { sentences, measurementKeys, numbers, byTerm: clausesByTerm(all) };
}

/** Shared by the sentences without measurements or affirmed findings; never written to. */
const NONE: string[] = [];

/** The keys of some clauses, each once, in the order first met. */
function keysOfAll(clauses: readonly Clause[]): number[] {
  const keys: number[] = [];
  const mark = markKeys(keys);
  for (const clause of clauses) {
    for (const key of clause.keys) {
      if (keyMarks[key] === mark) continue;
      keyMarks[key] = mark;
      keys.push(key);
    }
  }
  return keys;
}

let lastDictation: { text: string; reading: DictationReading } | null = null;

function dictationReading(dictation: string): DictationReading {
  if (lastDictation?.text !== dictation) lastDictation = { text: dictation, reading: readDictation(dictation) };
  return lastDictation.reading;
}

/** The clauses naming each finding group, each clause once per group. */
function clausesByTerm(clauses: readonly Clause[]): Map<string, Clause[]> {
  const byTerm = new Map<string, Clause[]>();
  for (const clause of clauses) {
    for (const f of clause.findings) {
      const list = byTerm.get(f.term);
      if (list) {
        if (list[list.length - 1] !== clause) list.push(clause);
      } else byTerm.set(f.term, [clause]);
    }
  }
  return byTerm;
}

/** Report lines as the guard reads them: bold markers, bullets and list numbers do not count. */
function plainLine(line: string): string {
  return line.replace(/\*\*/g, '').replace(/^\s*(?:[•‣◦·*+-]|#{1,6}|\d{1,2}[.)])\s+/, '');
}

const normalised = (line: string) => plainLine(line).trim().toLowerCase().replace(/\s+/g, ' ');

function templateLines(templateText: string | undefined): Set<string> {
  const lines = new Set<string>();
  for (const line of (templateText ?? '').split('\n')) {
    const key = normalised(line);
    if (key !== '') lines.add(key);
  }
  return lines;
}

function sideMask(sides: Set<Side>): number {
  let mask = 0;
  for (const side of sides) mask |= SIDE_BITS[side];
  return mask;
}

const sameSides = (a: number, b: number) => a === b;

/** An index of report clauses by key: the best match for a dictated clause without comparing all pairs. */
class ClauseIndex {
  private readonly byKey = new Map<number, number[]>();
  /** Shared keys per report clause during one look-up, and the clauses touched (reset after). */
  private readonly counts: Uint16Array;
  private readonly touched: Int32Array;

  constructor(readonly clauses: readonly Clause[]) {
    this.counts = new Uint16Array(clauses.length);
    this.touched = new Int32Array(clauses.length);
    for (let i = 0; i < clauses.length; i += 1) {
      const keys = clauses[i].keys;
      for (let k = 0; k < keys.length; k += 1) {
        const list = this.byKey.get(keys[k]);
        if (list) list.push(i);
        else this.byKey.set(keys[k], [i]);
      }
    }
  }

  has(key: number): boolean {
    return this.byKey.has(key);
  }

  /**
   * The report clause sharing the largest part of the dictated clause's keys; on a tie the one
   * with the same sides, then the one with fewer other keys. Null below the least share.
   */
  best(dictated: Clause, least = MATCH_AT_LEAST): { clause: Clause; share: number } | null {
    if (dictated.keys.length === 0) return null;
    const { counts, touched } = this;
    let touchedCount = 0;
    for (let k = 0; k < dictated.keys.length; k += 1) {
      const list = this.byKey.get(dictated.keys[k]);
      if (!list) continue;
      for (let l = 0; l < list.length; l += 1) {
        const i = list[l];
        if (counts[i] === 0) touched[touchedCount++] = i;
        counts[i] += 1;
      }
    }
    let bestIndex = -1;
    let bestCount = 0;
    for (let t = 0; t < touchedCount; t += 1) {
      const i = touched[t];
      const count = counts[i];
      counts[i] = 0;
      if (bestIndex < 0 || count > bestCount) {
        bestIndex = i;
        bestCount = count;
        continue;
      }
      if (count < bestCount) continue;
      const candidate = this.clauses[i];
      const current = this.clauses[bestIndex];
      const candidateSides = sameSides(candidate.sides, dictated.sides);
      const currentSides = sameSides(current.sides, dictated.sides);
      if (candidateSides !== currentSides) {
        if (candidateSides) bestIndex = i;
        continue;
      }
      if (candidate.keys.length < current.keys.length) bestIndex = i;
    }
    if (bestIndex < 0) return null;
    const share = bestCount / dictated.keys.length;
    return share >= least ? { clause: this.clauses[bestIndex], share } : null;
  }
}

function sideWords(mask: number): string {
  const names = (Object.keys(SIDE_BITS) as Side[]).filter((side) => (mask & SIDE_BITS[side]) !== 0).sort();
  return names.length === 0 ? 'no side' : names.join(' and ');
}

/** A short, stable id from the finding's content. */
function idOf(kind: GuardKind, dictated: string | null, report: string | null): string {
  const text = `${kind}|${dictated ?? ''}|${report ?? ''}`.toLowerCase();
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619);
  }
  return `${kind}-${(hash >>> 0).toString(36)}`;
}

const NO_CLAUSES: readonly Clause[] = [];

/** The report as the guard compares it. */
interface ReportReading {
  /** Its lines as given. */
  lines: string[];
  /** Its clauses in order (the template's fixed lines left out), and the bare numbers of each. */
  clauses: Clause[];
  bare: (BareNumber[] | null)[];
  index: ClauseIndex;
  byTerm: Map<string, Clause[]>;
  /** The finding groups it affirms. */
  positiveTerms: Set<string>;
  /** Its measurements anywhere, by identity. */
  measurementKeys: Set<string>;
}

function readReport(report: string, templateText: string | undefined): ReportReading {
  const fixed = templateLines(templateText);
  const lines = report.replace(/\r\n?/g, '\n').split('\n');

  if (startReading()) {
    // Readings held from before name keys of a vocabulary that is gone.
    linesNow.clear();
    lastDictation = null;
  }
  runs += 1;
  const run = runs;
  linesBefore = linesNow;
  linesNow = new Map();
  const clauses: Clause[] = [];
  const bare: (BareNumber[] | null)[] = [];
  for (let line = 0; line < lines.length; line += 1) {
    const raw = lines[line];
    const reading = readLine(raw);
    if (reading.clauses.length === 0) continue;
    if (fixed.size > 0 && fixed.has(normalised(raw))) continue;
    const repeated = reading.run === run;
    reading.run = run;
    for (let i = 0; i < reading.clauses.length; i += 1) {
      const clause = reading.clauses[i];
      if (repeated) {
        clauses.push(placed(clause, line));
      } else {
        clause.line = line;
        clauses.push(clause);
      }
      bare.push(reading.bare[i]);
    }
  }
  const positiveTerms = new Set<string>();
  const measurementKeys = new Set<string>();
  for (const clause of clauses) {
    for (const f of clause.findings) if (!f.negated) positiveTerms.add(f.term);
    for (const key of clause.measurementKeys) measurementKeys.add(key);
  }
  return { lines, clauses, bare, index: new ClauseIndex(clauses), byTerm: clausesByTerm(clauses), positiveTerms, measurementKeys };
}

/** The findings of one run, each once. */
class Findings {
  readonly list: GuardFinding[] = [];
  private readonly seen = new Set<string>();

  add(kind: GuardKind, dictated: string | null, report: string | null, line: number | null) {
    const id = idOf(kind, dictated, report);
    if (this.seen.has(id)) return;
    this.seen.add(id);
    this.list.push({ id, kind, dictated, report, line });
  }
}

/**
 * The findings of the guard for one dictation and one report; empty when they agree. Each step
 * is a function of its own: the script engine optimises them apart, so that a first reading
 * (new text, new paths) does not send the comparisons back to unoptimised code.
 */
export function findMeaningChanges({ dictation, report, templateText }: GuardInput): GuardFinding[] {
  const reading = readReport(report, templateText);
  const dictated = dictationReading(dictation);
  const findings = new Findings();
  const explained = compareSentences(dictated, reading, findings);
  reportAffirmsNegated(dictated, reading, findings);
  undictatedNumbers(dictated, reading, explained, findings);
  return findings.list.sort((a, b) => (a.line ?? Infinity) - (b.line ?? Infinity));
}

/**
 * Each dictated sentence against the report: dropped, negated the other way, another side,
 * another measurement. Answers the report measurements already named as the other side of a
 * dictated one ("line|key").
 */
function compareSentences(dictated: DictationReading, report: ReportReading, findings: Findings): Set<string> {
  /** Report measurements already named as the other side of a dictated one. */
  const explained = new Set<string>();

  for (const sentence of dictated.sentences) {
    const { clauses, keys } = sentence;

    // Dropped: a sentence that says something and whose words the report barely has.
    let covered = 0;
    for (let k = 0; k < keys.length; k += 1) if (report.index.has(keys[k])) covered += 1;
    const matches: ({ clause: Clause; share: number } | null)[] = [];
    let anyMatch = false;
    for (let c = 0; c < clauses.length; c += 1) {
      const match = report.index.best(clauses[c]);
      if (match !== null) anyMatch = true;
      matches.push(match);
    }
    let allMeasurementsThere = true;
    for (const key of sentence.measurementKeys) if (!report.measurementKeys.has(key)) allMeasurementsThere = false;
    let termsThere = true;
    for (const term of sentence.positiveTerms) if (!report.positiveTerms.has(term)) termsThere = false;
    if (sentence.significant && keys.length > 0 && (covered / keys.length < COVERED_AT_LEAST || (!anyMatch && !(termsThere && allMeasurementsThere)))) {
      const near = sentence.widest ? report.index.best(sentence.widest, 0.01) : null;
      findings.add('dropped', sentence.text, null, near ? near.clause.line : null);
      continue;
    }

    for (let c = 0; c < clauses.length; c += 1) {
      const clause = clauses[c];
      const match = matches[c];

      // Negation: the same finding, stated the other way in the clause it became.
      for (const mention of clause.findings) {
        const counterpart = counterpartOf(mention, clause, match?.clause ?? null, report.byTerm.get(mention.term) ?? NO_CLAUSES);
        if (counterpart && counterpart.mention.negated !== mention.negated) {
          findings.add('negation', clause.text, counterpart.clause.text, counterpart.clause.line);
        }
      }

      // Laterality: the clause it became names another side, or none.
      if (clause.sides !== 0 && match && !sameSides(clause.sides, match.clause.sides)) {
        const lineSides = sideMask(sidesOf(report.lines[match.clause.line]));
        if (match.clause.sides !== 0 || lineSides === 0 || !sameSides(clause.sides, lineSides)) {
          findings.add('laterality', `${clause.text} (${sideWords(clause.sides)})`, `${match.clause.text} (${sideWords(match.clause.sides !== 0 ? match.clause.sides : lineSides)})`, match.clause.line);
        }
      }

      // Measurements: each dictated one appears in the report with the same value.
      clause.measurements.forEach((m, k) => {
        if (report.measurementKeys.has(clause.measurementKeys[k])) return;
        const target = match?.clause ?? report.index.best(clause, 0.01)?.clause ?? null;
        const at = target ? target.measurements.findIndex((r, j) => r.dimension === m.dimension && !dictated.measurementKeys.has(target.measurementKeys[j])) : -1;
        const other = target && at >= 0 ? target.measurements[at] : undefined;
        if (other && target) explained.add(`${target.line}|${target.measurementKeys[at]}`);
        findings.add('number', m.text, other?.text ?? target?.text ?? null, target ? target.line : null);
      });
    }
  }

  return explained;
}

function reportAffirmsNegated(dictated: DictationReading, report: ReportReading, findings: Findings) {
  // The other way round: a finding the report affirms that the dictation only ever negated. With
  // a statement repeated (both sides, several levels) the forward look-up may meet an agreeing copy.
  for (const clause of report.clauses) {
    for (const mention of clause.findings) {
      if (mention.negated) continue;
      const naming = dictated.byTerm.get(mention.term);
      if (!naming) continue;
      const counterpart = counterpartOf(mention, clause, null, naming);
      if (counterpart && counterpart.mention.negated) findings.add('negation', counterpart.clause.text, clause.text, clause.line);
    }
  }
}

function undictatedNumbers(dictated: DictationReading, report: ReportReading, explained: ReadonlySet<string>, findings: Findings) {
  // Numbers in the report that nobody dictated (the template's fixed text aside).
  for (let c = 0; c < report.clauses.length; c += 1) {
    const clause = report.clauses[c];
    for (let k = 0; k < clause.measurements.length; k += 1) {
      const key = clause.measurementKeys[k];
      if (dictated.measurementKeys.has(key) || (explained.size > 0 && explained.has(`${clause.line}|${key}`))) continue;
      findings.add('number', null, clause.measurements[k].text, clause.line);
    }
    const bare = report.bare[c];
    if (bare === null) continue;
    for (const n of bare) {
      if (dictated.numbers.has(n.value)) continue;
      findings.add('number', null, n.text, clause.line);
    }
  }
}

/** Per key id: the mark of the last key set marked, to count shared keys without a search. */
let keyMarks = new Int32Array(1024);
let lastMark = 0;

/** Marks a clause's keys; answers the mark. */
function markKeys(keys: readonly number[]): number {
  if (keyMarks.length < keyCount()) keyMarks = new Int32Array(Math.max(keyCount(), keyMarks.length * 2));
  lastMark += 1;
  for (let k = 0; k < keys.length; k += 1) keyMarks[keys[k]] = lastMark;
  return lastMark;
}

/**
 * The report's mention of the same finding that a dictated mention became: in the matched
 * clause when it names the finding, else in the report clause naming it that shares the most
 * keys (and the same sides); `naming` holds the report clauses that name it. Null when the report does not name the finding.
 */
function counterpartOf(
  mention: FindingMention,
  clause: Clause,
  matched: Clause | null,
  naming: readonly Clause[],
): { clause: Clause; mention: FindingMention } | null {
  const inMatched = matched === null ? undefined : mentionOf(matched, mention.term);
  if (matched && inMatched) return { clause: matched, mention: inMatched };
  const marked = markKeys(clause.keys);
  let bestClause: Clause | null = null;
  let bestMention: FindingMention | null = null;
  let bestScore = 0;
  for (let n = 0; n < naming.length; n += 1) {
    const candidate = naming[n];
    const same = mentionOf(candidate, mention.term);
    if (!same) continue;
    let shared = 0;
    const keys = candidate.keys;
    for (let k = 0; k < keys.length; k += 1) if (keyMarks[keys[k]] === marked) shared += 1;
    let score = shared * 2;
    if (sameSides(candidate.sides, clause.sides)) score += 1;
    // With two statements of the finding equally close, the one that agrees wins: no finding.
    if (same.negated === mention.negated) score += 0.5;
    if (bestClause === null || score > bestScore) {
      bestClause = candidate;
      bestMention = same;
      bestScore = score;
    }
  }
  return bestClause && bestMention ? { clause: bestClause, mention: bestMention } : null;
}

/** The clause's first mention of a finding group. */
function mentionOf(clause: Clause, term: string): FindingMention | undefined {
  const findings = clause.findings;
  for (let f = 0; f < findings.length; f += 1) if (findings[f].term === term) return findings[f];
  return undefined;
}
