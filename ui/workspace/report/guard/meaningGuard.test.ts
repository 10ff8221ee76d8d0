import { describe, expect, it, vi } from 'vitest';
import { FAITHFUL_SAMPLES, PLANTED_SAMPLES } from './guardSamples';
import { digitsForWords, findingsIn, measurementKey, measurementsIn } from './guardText';
import { findMeaningChanges, type GuardKind } from './meaningGuard';

const report = (...lines: string[]) => lines.join('\n');
const kinds = (dictation: string, text: string, templateText?: string) =>
  findMeaningChanges({ dictation, report: text, templateText }).map((f) => f.kind);

describe('reading the text', () => {
  it.each([
    ['twelve millimeters', '12 millimeters'],
    ['two point five cm', '2.5 cm'],
    ['forty five year old', '45 year old'],
    ['twenty', '20'],
    ['level two node', 'level 2 node'],
  ])('%s reads as %s', (words, digits) => {
    expect(digitsForWords(words)).toBe(digits);
  });

  it.each([
    ['21 mm', '2.1 cm'],
    ['2 x 3 cm', '30 x 20 mm'],
    ['15 ml', '15 cc'],
    ['10 HU', '10 hounsfield units'],
    ['40%', '40 percent'],
  ])('%s equals %s', (a, b) => {
    expect(measurementKey(measurementsIn(a)[0])).toBe(measurementKey(measurementsIn(b)[0]));
  });

  it.each([
    ['4 cm', '4 mm'],
    ['2 x 1.5 cm', '2 x 2.5 cm'],
    ['15 ml', '15 mm'],
  ])('%s differs from %s', (a, b) => {
    expect(measurementKey(measurementsIn(a)[0])).not.toBe(measurementKey(measurementsIn(b)[0]));
  });

  it.each([
    ['No pleural effusion or pneumothorax', [true, true]],
    ['No effusion and a small pneumothorax', [true, false]],
    ['Fracture is ruled out', [true]],
    ['A mass is not seen', [true]],
    ['Negative for pulmonary embolism', [true]],
    ['Free of calculi', [true]],
    ['Without hydronephrosis', [true]],
    ['Small pneumothorax', [false]],
    ['The gallbladder is absent', []],
  ])('negation scope in "%s"', (clause, negated) => {
    expect(findingsIn(clause).map((f) => f.negated)).toEqual(negated);
  });
});

describe('findMeaningChanges', () => {
  it.each<[string, string, string, GuardKind[]]>([
    ['negation lost', 'No pneumothorax.', report('FINDINGS:', 'Pneumothorax.'), ['negation']],
    ['negation added', 'Small left pleural effusion.', report('FINDINGS:', 'No left pleural effusion.'), ['negation']],
    ['"negative for" against a positive statement', 'Negative for pulmonary embolism.', report('FINDINGS:', 'Pulmonary embolism in the right lower lobe artery.'), ['negation']],
    ['"free of" against a positive statement', 'Gallbladder free of stones.', report('FINDINGS:', 'Gallbladder: stones.'), ['negation']],
    ['another side', 'Left kidney 5 mm stone.', report('FINDINGS:', 'Right kidney: 5 mm stone.'), ['laterality']],
    ['bilateral against one side', 'Bilateral hilar lymphadenopathy.', report('FINDINGS:', 'Left hilar lymphadenopathy.'), ['laterality']],
    ['a side left out', 'Right ovarian cyst, 3 cm.', report('FINDINGS:', 'Ovarian cyst measuring 3 cm.'), ['laterality']],
    ['another value', 'Nodule measuring 9 mm.', report('FINDINGS:', 'Nodule measuring 6 mm.'), ['number']],
    ['another unit', 'Cyst measuring 4 cm.', report('FINDINGS:', 'Cyst measuring 4 mm.'), ['number']],
    ['a dimension changed', 'Lymph node 2 x 1.5 cm.', report('FINDINGS:', 'Lymph node 2 x 2.5 cm.'), ['number']],
    ['a number nobody dictated', 'Disc protrusion at L4-L5.', report('FINDINGS:', 'Disc protrusion at L4-L5 measuring 7 mm.'), ['number']],
    ['a bare number nobody dictated', 'Multiple liver cysts.', report('FINDINGS:', 'Multiple liver cysts, 3 in total.'), ['number']],
    ['a finding left out', 'Liver normal. 2 cm enhancing mass in the pancreatic tail.', report('FINDINGS:', 'Liver: Normal.'), ['dropped']],
  ])('%s', (_name, dictation, text, expected) => {
    expect(kinds(dictation, text)).toEqual(expected);
  });

  it.each<[string, string, string]>([
    ['equivalent units', 'Thyroid nodule measuring 21 mm.', report('FINDINGS:', 'Thyroid nodule measuring 2.1 cm.')],
    ['spelled-out numbers', 'Cyst measuring twelve millimeters.', report('FINDINGS:', 'Cyst measuring 12 mm.')],
    ['spelled-out decimals', 'Stone of two point five centimeters in the bladder.', report('FINDINGS:', 'Bladder: 25 mm stone.')],
    ['dimensions in the other order and unit', 'Mass 2 by 3 cm in the liver.', report('FINDINGS:', 'Liver: mass measuring 30 x 20 mm.')],
    ['a negation said another way', 'Fracture is ruled out.', report('FINDINGS:', 'No fracture.')],
    ['list numbers and bold markers', 'Small joint effusion.', report('IMPRESSION:', '1. **Small joint effusion.**')],
    ['one side said twice', 'No left pleural effusion.', report('FINDINGS:', 'No right pleural effusion.', 'No left pleural effusion.')],
    ['sides written as "both"', 'Both kidneys are normal.', report('FINDINGS:', 'Bilateral kidneys are normal.')],
  ])('no finding for %s', (_name, dictation, text) => {
    expect(findMeaningChanges({ dictation, report: text })).toEqual([]);
  });

  it("leaves the template's fixed text alone and checks the rest of the report", () => {
    const template = report('TECHNIQUE:', 'Axial images at 5 mm after 100 ml of contrast.');
    const text = report('TECHNIQUE:', 'Axial images at 5 mm after 100 ml of contrast.', 'FINDINGS:', 'Simple renal cyst.');
    expect(findMeaningChanges({ dictation: 'Simple renal cyst.', report: text, templateText: template })).toEqual([]);
    // Without the template, the technique's numbers are numbers nobody dictated.
    expect(kinds('Simple renal cyst.', text)).toEqual(['number', 'number']);
    // A number added to a line outside the template is still found.
    expect(kinds('Simple renal cyst.', `${text} 4 cm.`, template)).toEqual(['number']);
  });

  it('finds a negation flipped in one of several identical statements', () => {
    const dictation = 'No right adrenal mass. Left kidney normal. No right adrenal mass. Spleen normal.';
    const text = report('FINDINGS:', 'No right adrenal mass.', 'Left kidney normal.', 'There is a right adrenal mass.', 'Spleen normal.');
    expect(findMeaningChanges({ dictation, report: text })).toEqual([expect.objectContaining({ kind: 'negation', line: 3 })]);
  });

  it('names the phrases and the report line of a finding', () => {
    const [finding] = findMeaningChanges({
      dictation: 'Left lower lobe nodule measuring 9 mm.',
      report: report('CT CHEST', 'FINDINGS:', 'Left lower lobe nodule measuring 6 mm.'),
    });
    expect(finding).toMatchObject({ kind: 'number', dictated: '9 mm', report: '6 mm', line: 2 });
  });

  it('keeps the id of a finding when the report around it changes', () => {
    const dictation = 'No pneumothorax.';
    const [before] = findMeaningChanges({ dictation, report: report('FINDINGS:', 'Pneumothorax.') });
    const [after] = findMeaningChanges({ dictation, report: report('CHEST X-RAY', '', 'FINDINGS:', 'Pneumothorax.') });
    expect(after.id).toBe(before.id);
    expect(after.line).not.toBe(before.line);
  });

  it('finds nothing in an empty report or for an empty dictation of a report without numbers', () => {
    expect(findMeaningChanges({ dictation: '', report: '' })).toEqual([]);
    expect(findMeaningChanges({ dictation: '', report: report('FINDINGS:', 'Normal study.') })).toEqual([]);
  });
});

describe('the sample reports', () => {
  it.each(FAITHFUL_SAMPLES.map((s) => [s.name, s] as const))('no finding on the faithful report: %s', (_name, sample) => {
    expect(findMeaningChanges(sample)).toEqual([]);
  });

  it.each(PLANTED_SAMPLES.map((s) => [s.name, s] as const))('the planted change is found: %s', (_name, sample) => {
    const findings = findMeaningChanges(sample);
    const planted = sample.planted!;
    const lines = sample.report.split('\n');
    const hit = findings.find((f) => f.kind === planted.kind && (planted.line === undefined || (f.line !== null && lines[f.line] === planted.line)));
    expect(hit, JSON.stringify(findings)).toBeDefined();
  });

  it('has ten of each', () => {
    expect(FAITHFUL_SAMPLES).toHaveLength(10);
    expect(PLANTED_SAMPLES).toHaveLength(10);
  });
});

describe('runs one after another', () => {
  /** The findings of a guard that has read nothing before. */
  const afresh = async (input: Parameters<typeof findMeaningChanges>[0]) => {
    vi.resetModules();
    const fresh = await import('./meaningGuard');
    return fresh.findMeaningChanges(input);
  };

  const dictation = 'No right adrenal mass. Left kidney 5 mm stone. No pneumothorax. Small left pleural effusion.';
  const start = report('FINDINGS:', 'No right adrenal mass.', 'Left kidney: 5 mm stone.', 'No pneumothorax.', 'Small left pleural effusion.');
  const edited = report('FINDINGS:', 'No right adrenal mass.', 'Right kidney: 5 mm stone.', 'No pneumothorax.', 'Small left pleural effusion.');
  const shifted = report('CT CHEST', '', 'FINDINGS:', 'No right adrenal mass.', 'Right kidney: 5 mm stone.', 'Pneumothorax.', 'Small left pleural effusion.');
  // The same line twice: each copy keeps its own line.
  const repeated = report('FINDINGS:', 'Pneumothorax.', 'Left kidney: 5 mm stone.', 'Pneumothorax.', 'Small left pleural effusion 7 mm.');

  it('gives each report the findings a first run gives it, as lines change, move and repeat', async () => {
    const steps: [string, string, string?][] = [
      [dictation, start],
      [dictation, edited],
      [dictation, shifted],
      [dictation, repeated],
      [dictation, repeated, report('FINDINGS:', 'Pneumothorax.')],
      [`${dictation} Pneumothorax.`, repeated],
      [dictation, start],
    ];
    const seen: string[] = [];
    for (const [d, text, templateText] of steps) {
      const running = findMeaningChanges({ dictation: d, report: text, templateText });
      expect(running).toEqual(await afresh({ dictation: d, report: text, templateText }));
      seen.push(running.map((f) => `${f.kind}@${f.line}`).join(' '));
    }
    // The steps are worth comparing: they differ, and the line repeated is named where it
    // first stands (line 1), not where the copy read last stands (line 3).
    expect(seen).toEqual([
      '',
      'laterality@2',
      'laterality@4 negation@5',
      'negation@1 number@4 dropped@null',
      'number@4 dropped@null',
      'negation@1 number@4 dropped@null',
      '',
    ]);
  });
});
