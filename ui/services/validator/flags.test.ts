import { describe, expect, it, vi } from 'vitest';
import type { AgentOutput } from '../../core/records/types';
import {
  buildValidationFlags,
  isPanelHeaderLine,
  normalizeForMatch,
  placeFlags,
  sentenceMatchesLine,
  type ValidationFlag,
} from './flags';

function out(agent_name: string, ...results: unknown[]): AgentOutput {
  return { agent_name, results: results as AgentOutput['results'] };
}

describe('building flags', () => {
  it.each([
    [
      'clash_agent',
      { Sentence: 'Small pneumothorax.', reason: 'Impression contradicts findings', explanation: 'They disagree.', action: ['Fix', 'Recheck'] },
      {
        title: 'Clash Detection',
        color: 'red',
        sentence: 'Small pneumothorax.',
        section: 'FINDINGS',
        summary: 'Impression contradicts findings',
        reasoning: 'Reason: Impression contradicts findings\n\nThey disagree.\n\nAction: Fix; Recheck',
      },
    ],
    [
      'clash_agent',
      { sentence: 'No effusion.', explanation: 'They disagree.' },
      { summary: 'They disagree.', reasoning: 'They disagree.' },
    ],
    [
      'missing_desc_agent',
      { sentence: 'A cyst in the kidney.', missing_descriptor: ['size', 'wall'] },
      {
        title: 'Missing Descriptor',
        color: 'orange',
        sentence: 'A cyst in the kidney.',
        summary: 'Missing: size, wall',
        reasoning: 'Missing descriptors: size, wall',
      },
    ],
    [
      'missing_desc_agent',
      { Sentence: 'A cyst in the kidney.' },
      { summary: 'Pathology descriptors may be missing.', reasoning: 'Some pathology descriptors may be missing.' },
    ],
    [
      'obvious_agent',
      { 'Missing Finding': 'Pleural spaces', 'Clinical Context': 'Chest study', report_section: 'FINDINGS', action: 'State them' },
      {
        title: 'Obvious Findings',
        color: 'yellow',
        sentence: 'FINDINGS',
        section: 'FINDINGS',
        summary: 'Pleural spaces',
        reasoning: 'Pleural spaces\n\nClinical Context: Chest study\n\nAction: State them',
      },
    ],
    [
      'comparison_agent',
      { issue: 'Prior not cited', relevant_finding: 'Stable 4 mm nodule', 'Prior Imaging Summary': 'CT 2023', Action: 'Cite' },
      {
        title: 'Comparison Issue',
        color: 'orange',
        sentence: 'Stable 4 mm nodule',
        summary: 'Prior not cited',
        reasoning: 'Prior not cited\n\nPrior Finding: CT 2023\n\nAction: Cite',
      },
    ],
    [
      'comparison_agent',
      { relevant_finding: 'Stable nodule' },
      { summary: 'Prior comparison statement may be incomplete.', reasoning: '' },
    ],
    [
      'standard_agent',
      { finding: 'Liver lesion', applicable_standards: ['LI-RADS', 'AASLD'], clinical_context: 'Cirrhosis', reason: 'Not graded' },
      {
        title: 'Standards Compliance',
        color: 'yellow',
        sentence: 'Liver lesion',
        summary: 'LI-RADS, AASLD not applied',
        reasoning: 'Applicable Standard: LI-RADS, AASLD\n\nClinical Context: Cirrhosis\n\nNot graded',
      },
    ],
    [
      'standard_agent',
      { finding: 'Liver lesion', Reasoning: 'Not graded' },
      { summary: 'Not graded', reasoning: 'Not graded' },
    ],
    [
      'standard_agent',
      { finding: 'Liver lesion' },
      { summary: 'An applicable grading standard is missing.', reasoning: 'Medical standards may not be properly applied.' },
    ],
    [
      'critical_agent',
      { Critical_Finding: 'Pneumothorax', 'Report Section': 'FINDINGS', Escalation_Gap: 'Not communicated', action: 'Call' },
      {
        title: 'Critical Pathology',
        color: 'red',
        sentence: 'FINDINGS',
        section: 'IMPRESSION',
        summary: 'Pneumothorax',
        reasoning: 'Pneumothorax\n\nEscalation Gap: Not communicated\n\nAction: Call',
      },
    ],
  ])('%s %j', (agent, item, expected) => {
    const flags = buildValidationFlags([out(agent, item)]);
    expect(flags).toHaveLength(1);
    expect(flags[0]).toMatchObject({ id: `${agent}-0-0`, agentName: agent, ...expected });
  });

  it('gives one flag per numbered action, in key order, under ADVICE', () => {
    const flags = buildValidationFlags([
      out('clash_agent'),
      out('action_plan', { 'Action 2': 'Second', note: 'x', 'action 1': 'First', 'Action 3': '' }),
    ]);
    expect(flags.map((f) => [f.id, f.section, f.summary, f.reasoning, f.sentence])).toEqual([
      ['action_plan-1-0-0', 'ADVICE', 'Second', 'Second', ''],
      ['action_plan-1-0-1', 'ADVICE', 'First', 'First', ''],
    ]);
  });

  it.each([
    ['valid, flag absent', { Validity: 'Valid' }, 0],
    ['valid, applied', { Validity: 'Valid', standard_applied: true }, 0],
    ['valid, not applied', { Validity: 'Valid', standard_applied: false }, 1],
    ['not valid, applied', { Validity: 'Invalid', standard_applied: true }, 1],
  ])('standard_agent %s', (_name, item, count) => {
    expect(buildValidationFlags([out('standard_agent', { finding: 'Liver lesion', ...item })])).toHaveLength(count);
  });

  it.each(['missing_desc_agent', 'obvious_agent', 'comparison_agent', 'critical_agent'])('%s skips valid items', (agent) => {
    expect(buildValidationFlags([out(agent, { VALIDITY: ' valid ', sentence: 'x', 'Report Section': 'FINDINGS' })])).toEqual([]);
  });

  it('drops a flag with neither sentence nor reasoning', () => {
    expect(buildValidationFlags([out('clash_agent', { reason: '' }), out('comparison_agent', { issue: '  ' })])).toEqual([]);
  });

  it('makes nothing of the expectation agent, older names, unknown agents and malformed outputs', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const exploding = Object.defineProperty({}, 'sentence', {
      enumerable: true,
      get() {
        throw new Error('bad item');
      },
    });
    const flags = buildValidationFlags([
      out('expectation_agent', { Validity: 'Invalid', sentence: 'Expected text' }),
      out('missed_descriptor', { sentence: 'A mass here.' }),
      out('something_new', { sentence: 'A mass here.' }),
      { agent_name: 'clash_agent', results: 'none' },
      null,
      out('clash_agent', exploding),
      out('clash_agent', 7, { sentence: 'No effusion.', reason: 'Clash' }),
    ] as unknown as AgentOutput[]);
    expect(flags.map((f) => f.id)).toEqual(['clash_agent-6-1']);
    expect(error).toHaveBeenCalledWith('Failed to process agent clash_agent:', expect.any(Error));
  });
});

describe('the panel header test', () => {
  it.each([
    ['FINDINGS:', true],
    ['  CLINICAL INDICATION  ', true],
    ['HEAD / NECK', true],
    ['CT:', true],
    ['CT', false],
    ['IMPRESSION 2', false],
    ['No acute findings', false],
    ['1. NODULE', false],
    ['', false],
  ])('%j is a header: %s', (line, header) => {
    expect(isPanelHeaderLine(line)).toBe(header);
  });
});

describe('matching sentences to lines', () => {
  it('normalises case, punctuation and white space', () => {
    expect(normalizeForMatch('  A 5-mm NODULE,\tright   lobe. ')).toBe('a 5 mm nodule right lobe');
  });

  it.each([
    ['line contains the sentence', 'right lobe nodule', 'there is a right lobe nodule seen', true],
    ['sentence shorter than 6 characters', 'mass', 'a mass is seen', false],
    ['sentence contains a line of 12 or more characters', 'small nodule in the right lobe measuring 4 mm', 'right lobe measuring', true],
    ['sentence contains a line shorter than 12 characters', 'small nodule in the right lobe', 'right lobe', false],
    ['empty line', 'right lobe nodule', '', false],
    ['unrelated', 'right lobe nodule', 'liver is normal', false],
  ])('%s', (_name, sentence, line, matches) => {
    expect(sentenceMatchesLine(sentence, line)).toBe(matches);
  });
});

function flag(id: string, sentence: string, section = 'FINDINGS', color: ValidationFlag['color'] = 'yellow'): ValidationFlag {
  return { id, agentName: 'a', title: 't', color, sentence, section, summary: 's', reasoning: 'r' };
}

function placedIds(text: string, flags: ValidationFlag[]): Record<number, string> {
  return Object.fromEntries([...placeFlags(text, flags)].map(([line, placed]) => [line, placed.ids]));
}

const REPORT = [
  'CT CHEST',
  '',
  'FINDINGS:',
  'A 6 mm nodule in the right lower lobe.',
  'No pleural effusion.',
  'IMPRESSION:',
  'Right lower lobe nodule, 6 mm.',
  'No pleural effusion.',
  'ADVICE:',
  'Follow-up CT in 12 months.',
].join('\n');

describe('placing flags on lines', () => {
  it('puts a flag on every body line its sentence matches, never on a header', () => {
    expect(placedIds(REPORT, [flag('f1', 'no pleural effusion'), flag('f2', 'Findings')])).toEqual({
      4: 'f1',
      7: 'f1',
      // "findings" matches no body line; the flag goes to the FINDINGS header.
      2: 'f2',
    });
  });

  it('matches a line that the sentence contains (a long sentence over a short line)', () => {
    const text = 'FINDINGS\nNodule in the right lower lobe\nmeasuring 6 mm.';
    expect(placedIds(text, [flag('f', 'Nodule in the right lower lobe measuring 6 mm.')])).toEqual({ 1: 'f', 2: 'f' });
  });

  it.each([
    ['ADVICE goes to ADVICE', 'ADVICE', REPORT, 8],
    ['IMPRESSION goes to IMPRESSION', 'IMPRESSION', REPORT, 5],
    ['others go to FINDINGS', 'FINDINGS', REPORT, 2],
    ['an unknown section goes where FINDINGS would', 'TECHNIQUE', REPORT, 2],
    ['ADVICE without ADVICE: IMPRESSION', 'ADVICE', 'FINDINGS\nx\nIMPRESSION\ny', 2],
    ['ADVICE without ADVICE or IMPRESSION: CONCLUSION', 'ADVICE', 'FINDINGS\nx\nCONCLUSION:\ny', 2],
    ['IMPRESSION without IMPRESSION or CONCLUSION: ADVICE', 'IMPRESSION', 'FINDINGS\nx\nADVICE\ny', 2],
    ['FINDINGS without FINDINGS: OBSERVATIONS', 'FINDINGS', 'IMPRESSION\nx\nObservations:\nOBSERVATIONS\ny', 3],
    ['FINDINGS with only CONCLUSION', 'FINDINGS', 'HISTORY\nx\nCONCLUSION\ny', 2],
    ['the last of several headers of the name', 'FINDINGS', 'FINDINGS\nx\nFINDINGS:\ny', 2],
    ['no listed header: first non-blank body line', 'FINDINGS', '\nHISTORY\n\n  Cough.\nMore.', 3],
    ['only headers and blanks: the first line', 'FINDINGS', '\nHISTORY\n', 0],
    ['empty text: the first line', 'ADVICE', '', 0],
  ])('a flag that matches no line: %s', (_name, section, text, line) => {
    expect(placedIds(text, [flag('f', '', section)])).toEqual({ [line]: 'f' });
  });

  it('a short sentence never matches and falls back to its section', () => {
    expect(placedIds(REPORT, [flag('f', 'CT', 'IMPRESSION')])).toEqual({ 5: 'f' });
  });

  it('a line with several flags takes the most severe colour and all their ids', () => {
    const placed = placeFlags(REPORT, [
      flag('y', 'nodule in the right lower lobe', 'FINDINGS', 'yellow'),
      flag('r', 'A 6 mm nodule', 'FINDINGS', 'red'),
      flag('o', '6 mm nodule in the right', 'FINDINGS', 'orange'),
    ]);
    expect(placed.get(3)).toMatchObject({ color: 'red', ids: 'y,r,o' });
    expect(placed.get(3)?.flags.map((f) => f.id)).toEqual(['y', 'r', 'o']);
    expect(placed.size).toBe(1);
  });

  it.each([
    [['yellow', 'orange'], 'orange'],
    [['yellow', 'yellow'], 'yellow'],
    [['orange', 'red', 'yellow'], 'red'],
  ] as const)('colours %j give %s', (colors, expected) => {
    const flags = colors.map((color, i) => flag(`f${i}`, '', 'FINDINGS', color));
    expect(placeFlags(REPORT, flags).get(2)?.color).toBe(expected);
  });

  it('places the flags built from an answer on the report the answer is about', () => {
    const flags = buildValidationFlags([
      out('clash_agent', { sentence: 'No pleural effusion.', reason: 'Clash' }),
      out('critical_agent', { 'Critical Finding': 'Pneumothorax', 'Report Section': 'FINDINGS' }),
      out('action_plan', { 'Action 1': 'Call the clinician.' }),
    ]);
    expect(placedIds(REPORT, flags)).toEqual({
      4: 'clash_agent-0-0',
      7: 'clash_agent-0-0',
      // The critical flag's sentence is its section name, which no body line contains.
      5: 'critical_agent-1-0',
      8: 'action_plan-2-0-0',
    });
  });
});
