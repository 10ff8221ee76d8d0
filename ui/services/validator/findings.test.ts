import { describe, expect, it, vi } from 'vitest';
import type { AgentOutput } from '../../core/records/types';
import { buildValidationFindings, cardLayout, findingHeading, toCardMarkdown } from './findings';

function out(agent_name: string, ...results: unknown[]): AgentOutput {
  return { agent_name, results: results as AgentOutput['results'] };
}

function only(outputs: AgentOutput[]) {
  const findings = buildValidationFindings(outputs);
  expect(findings).toHaveLength(1);
  return findings[0];
}

describe('fields read under their alternative names', () => {
  it.each([
    [
      'missing_desc_agent',
      { Sentence: 'A nodule in the left lobe.', Missing_descriptor: ['size', 'margin'] },
      { sentence: 'A nodule in the left lobe.', missing_descriptor: ['size', 'margin'] },
      'A nodule in the left lobe.',
      'Missing descriptors: size, margin',
    ],
    [
      'obvious_agent',
      { 'Missing Finding': 'Pleura', 'Clinical Context': 'Chest study', 'Report Section': 'FINDINGS', Action: 'State it' },
      { missing_finding: 'Pleura', clinical_context: 'Chest study', report_section: 'FINDINGS', action: 'State it' },
      'Pleura',
      'Clinical Context: Chest study\n\nReport Section: FINDINGS\n\nAction: State it',
    ],
    [
      'comparison_agent',
      { Issue: 'Prior not cited', 'Relevant Finding': 'Stable nodule', 'Prior Imaging Summary': 'CT 2023', Action: 'Cite it' },
      { issue: 'Prior not cited', relevant_finding: 'Stable nodule', prior_imaging_summary: 'CT 2023', action: 'Cite it' },
      'Prior not cited',
      'Current Finding: Stable nodule\n\nPrior Finding: CT 2023\n\nAction: Cite it',
    ],
    [
      'standard_agent',
      { finding: 'Liver lesion', Reasoning: 'No LI-RADS', 'Clinical Context': 'Cirrhosis', comment: 'Grade it', applicable_standard: 'LI-RADS' },
      { finding: 'Liver lesion', reason: 'No LI-RADS', clinical_context: 'Cirrhosis', comment: 'Grade it', applicable_standards: 'LI-RADS' },
      'Medical Standards',
      'Finding: Liver lesion\n\nApplicable Standard: LI-RADS\n\nClinical Context: Cirrhosis\n\nNo LI-RADS\n\nGrade it',
    ],
    [
      'critical_agent',
      { 'Critical Finding': 'Pneumothorax', 'Report Section': 'FINDINGS', 'Escalation Gap': 'Not called', action: 'Call' },
      { Critical_Finding: 'Pneumothorax', Report_Section: 'FINDINGS', Escalation_Gap: 'Not called', Action: 'Call' },
      'Pneumothorax',
      'Report Section: FINDINGS\n\nEscalation Gap: Not called\n\nAction: Call',
    ],
  ])('%s', (agent, first, second, subject, explanation) => {
    for (const item of [first, second]) {
      expect(only([out(agent, item)])).toMatchObject({ agent_name: agent, subject, explanation });
    }
  });

  it('takes the first name present when both are given, and reads null as absent', () => {
    const finding = only([out('obvious_agent', { 'Missing Finding': null, missing_finding: 'Ventricles', Action: 'Describe', action: 'ignored' })]);
    expect(finding.subject).toBe('Ventricles');
    expect(finding.explanation).toBe('Action: Describe');
  });
});

describe('validity', () => {
  it.each([
    ['VALIDITY " Valid "', { VALIDITY: '  Valid ' }, 0],
    ['validity "VALID"', { validity: 'VALID' }, 0],
    ['Validity "Invalid"', { Validity: 'Invalid' }, 1],
    ['Validity before validity', { Validity: 'Invalid', validity: 'valid' }, 1],
    ['null Validity, then validity', { Validity: null, validity: 'valid' }, 0],
    ['no validity field', {}, 1],
    ['"valid" inside a longer text', { Validity: 'not valid' }, 1],
  ])('%s', (_name, validity, count) => {
    const outputs = [out('missing_desc_agent', { Sentence: 'Mass in the liver.', ...validity })];
    expect(buildValidationFindings(outputs)).toHaveLength(count);
  });

  it.each([
    ['not valid, applied', { Validity: 'Invalid', standard_applied: true }, 0],
    ['not valid, not applied', { Validity: 'Invalid', standard_applied: false }, 1],
    ['not valid, no flag', { Validity: 'Invalid' }, 1],
    ['valid, not applied', { Validity: 'valid', standard_applied: false }, 0],
    ['valid, applied', { Validity: 'valid', standard_applied: true }, 0],
  ])('standard_agent: %s', (_name, item, count) => {
    expect(buildValidationFindings([out('standard_agent', { finding: 'x', ...item })])).toHaveLength(count);
  });
});

describe('recommended actions', () => {
  it('gives one finding per numbered action key, its index the number minus one', () => {
    const findings = buildValidationFindings([
      out('obvious_agent'),
      out('action_plan', { 'Action 1': 'Call the clinician.', 'action 2': 'Repeat in 6 weeks.', note: 'x', Action3: 'no blank' }),
    ]);
    expect(findings.map((f) => [f.id, f.item_index, f.title, f.subject, f.explanation])).toEqual([
      ['action_plan-1-0', 0, 'Recommended Action', '', 'Call the clinician.'],
      ['action_plan-1-1', 1, 'Recommended Action', '', 'Repeat in 6 weeks.'],
    ]);
  });

  it('skips actions without text and joins a list of actions', () => {
    const findings = buildValidationFindings([out('action_plan', { 'Action 1': '  ', 'ACTION  7': ['Biopsy', 'Follow up'] })]);
    expect(findings.map((f) => [f.id, f.explanation])).toEqual([['action_plan-0-6', 'Biopsy; Follow up']]);
  });

  it('keeps ids unique when two items name the same action number', () => {
    const findings = buildValidationFindings([out('action_plan', { 'Action 1': 'First' }, { 'Action 1': 'Second' })]);
    expect(findings.map((f) => [f.id, f.explanation])).toEqual([
      ['action_plan-0-0', 'First'],
      ['action_plan-0-0-2', 'Second'],
    ]);
  });
});

describe('clash cards', () => {
  it('keep the clash data and build the explanation from all four fields', () => {
    const finding = only([
      out('clash_agent', {
        sentence: 'Small right pneumothorax.',
        reason: 'The findings exclude pneumothorax but the impression reports it.',
        explanation: 'Findings and impression contradict each other.',
        action: 'Reconcile them.',
      }),
    ]);
    expect(finding).toMatchObject({
      title: 'Clash Detection',
      subject: 'The findings exclude pneumothorax but the impression reports it.',
      explanation:
        'Sentence: Small right pneumothorax.\n\nReason: The findings exclude pneumothorax but the impression reports it.\n\n' +
        'Findings and impression contradict each other.\n\nAction: Reconcile them.',
      clash: {
        reason: 'The findings exclude pneumothorax but the impression reports it.',
        sentence: 'Small right pneumothorax.',
        explanation: 'Findings and impression contradict each other.',
      },
    });
  });

  it('skip an item with none of the four fields', () => {
    expect(buildValidationFindings([out('clash_agent', { severity: 'high' }, { sentence: '' })])).toEqual([]);
  });
});

describe('fallback texts', () => {
  it.each([
    ['clash_agent', { action: 'Check' }, 'Contradiction Detected', 'Action: Check'],
    ['missing_desc_agent', {}, 'Descriptor Issue', 'Some pathology descriptors may be missing from the findings.'],
    ['obvious_agent', {}, 'Expected Finding', 'This finding is typically expected in this case.'],
    ['comparison_agent', {}, 'Prior Comparison', 'Prior comparison statement may be incomplete or inaccurate.'],
    ['standard_agent', {}, 'Medical Standards', 'Medical standards may not be properly applied.'],
    ['critical_agent', {}, 'Critical Finding', 'Critical finding may need escalation.'],
  ])('%s', (agent, item, subject, explanation) => {
    expect(only([out(agent, item)])).toMatchObject({ subject, explanation });
  });

  it('the titles of the cards', () => {
    const agents = ['clash_agent', 'critical_agent', 'missing_desc_agent', 'obvious_agent', 'comparison_agent', 'standard_agent'];
    const titles = buildValidationFindings(agents.map((a) => out(a, { sentence: 's' }))).map((f) => f.title);
    expect(titles).toEqual(['Clash Detection', 'Critical Pathology', 'Missing Descriptor', 'Obvious Findings', 'Comparison Issue', 'Standards Issue']);
  });
});

describe('order and ids', () => {
  it('puts clash and critical findings first and keeps the building order within each group', () => {
    const findings = buildValidationFindings([
      out('obvious_agent', { 'Missing Finding': 'Impression' }, { 'Missing Finding': 'Pleura' }),
      out('missing_desc_agent', { Sentence: 'A mass.' }),
      out('clash_agent', { reason: 'Effusion clash' }),
      out('critical_agent', { 'Critical Finding': 'Pneumothorax' }),
      out('action_plan', { 'Action 1': 'Call' }),
    ]);
    expect(findings.map((f) => f.id)).toEqual([
      'clash_agent-2-0',
      'critical_agent-3-0',
      'obvious_agent-0-0',
      'obvious_agent-0-1',
      'missing_desc_agent-1-0',
      'action_plan-4-0',
    ]);
    expect(findings[2]).toMatchObject({ output_index: 0, item_index: 0, subject: 'Impression' });
  });

  it('counts items that are not objects in the item index but makes nothing of them', () => {
    const findings = buildValidationFindings([out('obvious_agent', 'text', null, { 'Missing Finding': 'Pleura' })]);
    expect(findings.map((f) => f.id)).toEqual(['obvious_agent-0-2']);
  });

  it('leaves out dismissed findings and only those', () => {
    const outputs = [out('obvious_agent', { 'Missing Finding': 'A' }, { 'Missing Finding': 'B' })];
    expect(buildValidationFindings(outputs, ['obvious_agent-0-0']).map((f) => f.subject)).toEqual(['B']);
    expect(buildValidationFindings(outputs, new Set(['obvious_agent-0-1', 'other-0-0'])).map((f) => f.subject)).toEqual(['A']);
  });
});

describe('outputs that show nothing', () => {
  it('expectation results never show', () => {
    expect(buildValidationFindings([out('expectation_agent', { Validity: 'Invalid', sentence: 'x' })])).toEqual([]);
  });

  it('older agent names are logged and add nothing; unknown agents add nothing', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const findings = buildValidationFindings([out('differential_diagnosis', { sentence: 'x' }), out('new_agent', { sentence: 'x' })]);
    expect(findings).toEqual([]);
    expect(warn).toHaveBeenCalledWith('Legacy agent differential_diagnosis detected. Consider updating to new agent names.');
  });

  it('a malformed output never hides the others', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const exploding = Object.defineProperty({}, 'Missing Finding', {
      enumerable: true,
      get() {
        throw new Error('bad item');
      },
    });
    const outputs = [
      null,
      { agent_name: 'clash_agent', results: null },
      { agent_name: 'clash_agent', results: { reason: 'not a list' } },
      { results: [{ reason: 'no agent name' }] },
      out('obvious_agent', exploding),
      out('critical_agent', { 'Critical Finding': 'Pneumothorax' }),
    ] as unknown as AgentOutput[];
    expect(buildValidationFindings(outputs).map((f) => f.id)).toEqual(['critical_agent-5-0']);
    expect(error).toHaveBeenCalledWith('Failed to process agent obvious_agent:', expect.any(Error));
  });

  it('an answer that is not a list gives no findings', () => {
    expect(buildValidationFindings(null as unknown as AgentOutput[])).toEqual([]);
  });

  it('values that are not text never reach a card as "[object Object]" or "undefined"', () => {
    const finding = only([out('obvious_agent', { 'Missing Finding': { nested: true }, 'Clinical Context': 42, Action: ['A', { x: 1 }, 'B'] })]);
    expect(finding.subject).toBe('Expected Finding');
    expect(finding.explanation).toBe('Clinical Context: 42\n\nAction: A; B');
  });
});

describe('card display', () => {
  it.each([
    ['Line one\\n\\nLine two', 'Line one\n\nLine two'],
    ['a\\nb\\n\\nc', 'a\nb\n\nc'],
    ['no escapes', 'no escapes'],
  ])('%j as Markdown', (text, markdown) => {
    expect(toCardMarkdown(text)).toBe(markdown);
  });

  it('the heading falls back to the agent title', () => {
    expect(findingHeading({ title: '', agent_name: 'standard_agent' })).toBe('Standards Compliance');
    expect(findingHeading({ title: '', agent_name: 'critical_agent' })).toBe('Validation');
    expect(findingHeading({ title: 'Standards Issue', agent_name: 'standard_agent' })).toBe('Standards Issue');
  });

  it.each([
    ['missing_desc_agent', 'small-subject'],
    ['action_plan', 'explanation-only'],
    ['standard_agent', 'explanation-only'],
    ['clash_agent', 'clash'],
    ['critical_agent', 'small-explanation'],
  ])('%s cards use the %s layout', (agent, layout) => {
    expect(cardLayout(agent)).toBe(layout);
  });
});
