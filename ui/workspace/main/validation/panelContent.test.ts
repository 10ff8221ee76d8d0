import { describe, expect, it, vi } from 'vitest';
import type { AgentOutput } from '../../../core/records/types';
import { VALIDATION_FAILED_TEXT, panelContent, readValidation, unreadableAgents } from './panelContent';

function contentOf(results: unknown, options: { validating?: boolean; dismissedIds?: string[]; error?: string | null } = {}) {
  return panelContent({ read: readValidation(results), validating: false, dismissedIds: [], ...options });
}

const CLASH: AgentOutput = { agent_name: 'clash_agent', results: [{ reason: 'Left vs right', sentence: 'Left kidney stone.' }] };
const VALID_OBVIOUS: AgentOutput = { agent_name: 'obvious_agent', results: [{ Validity: 'valid', 'Missing Finding': 'Pleura' }] };
const BROKEN_CRITICAL = { agent_name: 'critical_agent', results: 'timed out' } as unknown as AgentOutput;

describe('panelContent', () => {
  it('shows placeholders while validating, whatever the results or error', () => {
    expect(contentOf([CLASH], { validating: true, error: 'boom' })).toEqual({ kind: 'validating' });
  });

  it('lists the findings left after dismissal', () => {
    const twoClashes: AgentOutput = { agent_name: 'clash_agent', results: [{ reason: 'A' }, { reason: 'B' }] };
    const content = contentOf([twoClashes], { dismissedIds: ['clash_agent-0-0'] });
    expect(content.kind).toBe('findings');
    if (content.kind !== 'findings') return;
    expect(content.findings.map((f) => f.id)).toEqual(['clash_agent-0-1']);
    expect(content.unreadable).toEqual([]);
  });

  it.each([
    ['no outputs', []],
    ['only valid items', [VALID_OBVIOUS]],
    ['only the expectation agent, even unreadable', [{ agent_name: 'expectation_agent', results: null }]],
    ['an older agent name', [{ agent_name: 'differential_diagnosis', results: [{ text: 'x' }] }]],
  ])('is all clear with %s', (_name, results) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(contentOf(results)).toEqual({ kind: 'all-clear' });
  });

  it('does not call a fully dismissed list "all clear"', () => {
    expect(contentOf([CLASH], { dismissedIds: ['clash_agent-0-0'] })).toEqual({
      kind: 'all-dismissed',
      dismissed: 1,
      unreadable: [],
    });
  });

  it.each([
    ['a failure message', [CLASH], ' Network down ', 'Network down'],
    ['results that are not a list', undefined, null, VALIDATION_FAILED_TEXT],
    ['results that are not a list, with a message', null, 'Server said no', 'Server said no'],
    ['nothing but unreadable agents', [BROKEN_CRITICAL, VALID_OBVIOUS], undefined, VALIDATION_FAILED_TEXT],
  ])('fails with %s', (_name, results, error, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const content = contentOf(results, { error });
    expect(content).toMatchObject({ kind: 'failed', message });
  });

  it('keeps the readable cards and names the unreadable agents', () => {
    const content = contentOf([BROKEN_CRITICAL, CLASH]);
    expect(content).toMatchObject({ kind: 'findings', unreadable: ['Validation'] });
  });
});

describe('unreadableAgents', () => {
  it('names each unreadable agent once, by its panel title, in answer order', () => {
    const results: unknown[] = [
      { agent_name: 'clash_agent', results: {} },
      CLASH,
      { agent_name: 'missing_desc_agent' },
      { agent_name: 'clash_agent', results: 'x' },
      { agent_name: 'expectation_agent', results: 'x' },
      { agent_name: 'obvious_findings', results: 'x' },
      'not an output',
    ];
    expect(unreadableAgents(results)).toEqual(['Clash Detection', 'Missing Descriptor', 'Validation']);
  });
});
