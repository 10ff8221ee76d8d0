import { describe, expect, it } from 'vitest';
import { buildDemoReport } from './demoReport';
import { SAMPLE_CASES } from './sampleCases';

const chest = SAMPLE_CASES.Chest;

describe('the demonstration report', () => {
  it('flags the second findings line and heads the findings "Observations:"', () => {
    const report = buildDemoReport(chest, 'standard', null);
    expect(report.history).toBe('52-year-old male. CT CHEST.');
    expect(report.protocol).toBe('Chest CT · non-contrast. Standard reformats.');
    expect(report.findingsHeader).toBe('Observations:');
    expect(report.findings.map((f) => f.anatomy)).toEqual(['Lungs', 'Mediastinum', 'Pleura']);
    expect(report.findings[1].flag).toEqual({ label: 'Obvious findings', anatomy: 'Bones', text: chest.addedFinding.text });
    expect(report.impression).toBe(chest.impression.standard);
    expect(report.advice).toBe(chest.advice);
  });

  it('uses the stored impression style before the style panel opens', () => {
    expect(buildDemoReport(chest, 'concise', null).impression).toBe('Benign calcified granuloma, RUL. No active disease.');
  });

  it.each([
    ['brief', 'Otherwise unremarkable.'],
    ['standard', 'No additional acute abnormality.'],
    ['exhaustive', 'No focal consolidation, suspicious nodule, lymphadenopathy, effusion, or osseous lesion is identified.'],
  ] as const)('follows the style panel: %s negatives close the findings, without the flag', (normals, statement) => {
    const report = buildDemoReport(chest, 'standard', { impression: 'descriptive', normals, advice: 'include' });
    expect(report.findingsHeader).toBe('Findings');
    expect(report.findings.some((f) => f.flag)).toBe(false);
    expect(report.findings.at(-1)).toMatchObject({ anatomy: 'Negatives', text: statement });
    expect(report.impression).toBe(chest.impression.descriptive);
  });

  it('drops the Advice section when advice is omitted', () => {
    expect(buildDemoReport(chest, 'standard', { impression: 'standard', normals: 'standard', advice: 'omit' }).advice).toBeNull();
    expect(buildDemoReport({ ...chest, advice: '  ' }, 'standard', null).advice).toBeNull();
  });
});
