// The benchmark page: a long report and its dictation, the guard, and the copy's formatting of
// the same report as the reference, each callable on its own.
import { buildClipboardReport } from '../../ui/workspace/floater/panel/clipboard';
import { findMeaningChanges, type GuardFinding } from '../../ui/workspace/report/guard/meaningGuard';

const ORGANS = ['liver', 'spleen', 'pancreas', 'gallbladder', 'left kidney', 'right kidney', 'bladder', 'aorta', 'left adrenal', 'right adrenal', 'prostate', 'appendix'];
const LESIONS = ['cyst', 'nodule', 'calcification', 'lesion'];

/** One finding, as dictated and as the report writes it. */
function finding(i: number): { dictated: string; report: string; words: number } {
  const organ = ORGANS[i % ORGANS.length];
  const size = 3 + (i % 37);
  switch (i % 4) {
    case 0:
      return { dictated: `${organ} ${LESIONS[i % 4]} measuring ${size} mm.`, report: `${organ[0].toUpperCase()}${organ.slice(1)}: ${LESIONS[i % 4]} measuring ${size} mm in segment area, stable.`, words: 9 };
    case 1:
      return { dictated: `No ${organ} mass or collection.`, report: `There is no ${organ} mass or collection seen on this study.`, words: 11 };
    case 2:
      return { dictated: `${organ} ${LESIONS[i % 4]} ${size / 10} cm, unchanged.`, report: `The ${organ} shows a ${size} mm ${LESIONS[i % 4]}, unchanged from prior imaging.`, words: 12 };
    default:
      return { dictated: `${organ} is normal in size with no hydronephrosis or stone.`, report: `The ${organ} is normal in size and outline with no hydronephrosis or stone.`, words: 14 };
  }
}

/**
 * guard: the same report again; edit: the report with one line changed since the run before (as
 * while typing); first: a dictation and report the guard has not read before (every line and the
 * dictation carry trailing white space unique to the run, which reads the same).
 */
type RunKind = 'guard' | 'edit' | 'first' | 'reference';

declare global {
  interface Window {
    guardSetup(words: number, places: number): { reportWords: number; dictationWords: number; planted: number; found: number; faithfulFindings: number };
    guardRun(kind: RunKind): number;
  }
}

let dictation = '';
let report = '';
let keep: GuardFinding[] | { html: string; plain: string } | null = null;

const countWords = (text: string) => text.split(/\s+/).filter(Boolean).length;

window.guardSetup = (words, places) => {
  const dictated: string[] = ['CT abdomen and pelvis. Abdominal pain.'];
  const lines: string[] = ['CT ABDOMEN AND PELVIS', 'CLINICAL INDICATION:', 'Abdominal pain.', 'FINDINGS:'];
  let count = 0;
  for (let i = 0; count < words; i += 1) {
    const f = finding(i);
    dictated.push(f.dictated);
    lines.push(f.report);
    count += f.words;
  }
  lines.push('IMPRESSION:', 'Findings as described above.');
  const faithful = lines.join('\n');
  dictation = dictated.join(' ');
  const faithfulFindings = findMeaningChanges({ dictation, report: faithful }).length;

  // Planted changes spread over the report: a negation dropped, or a size changed.
  const planted = [...lines];
  const step = Math.floor((planted.length - 6) / (places + 1));
  const plantable = (line: string) => /There is no |\d+ mm/.test(line);
  for (let p = 1; p <= places; p += 1) {
    let at = 4 + p * step;
    while (!plantable(planted[at])) at += 1;
    planted[at] = /There is no /.test(planted[at]) ? planted[at].replace('There is no ', 'There is a ') : planted[at].replace(/(\d+) mm/, (_m, n: string) => `${Number(n) + 50} mm`);
  }
  report = planted.join('\n');
  const findings = findMeaningChanges({ dictation, report });
  const changedLines = planted.map((line, i) => (line !== lines[i] ? i : -1)).filter((i) => i >= 0);
  const found = changedLines.filter((line) => findings.some((f) => f.line === line)).length;
  return { reportWords: countWords(report), dictationWords: countWords(dictation), planted: changedLines.length, found, faithfulFindings };
};

let round = 0;

/** White space unique to a round: its number in binary, as spaces and tabs. */
const padOf = (n: number) => ' ' + n.toString(2).replace(/0/g, ' ').replace(/1/g, '\t');

function inputFor(kind: RunKind): { dictation: string; report: string } {
  round += 1;
  const lines = report.split('\n');
  if (kind === 'edit') {
    const at = 4 + ((round * 7) % (lines.length - 6));
    lines[at] = `${lines[at]} Stable since round ${round}.`;
    return { dictation, report: lines.join('\n') };
  }
  if (kind === 'first') {
    const pad = padOf(round);
    return { dictation: dictation + pad, report: lines.map((line) => line + pad).join('\n') };
  }
  return { dictation, report };
}

/** Runs the guard or the reference once and answers its time in milliseconds. */
window.guardRun = (kind) => {
  keep = null;
  const input = inputFor(kind);
  const started = performance.now();
  keep = kind === 'reference' ? buildClipboardReport(input.report) : findMeaningChanges(input);
  const ms = performance.now() - started;
  return keep ? ms : -1;
};
