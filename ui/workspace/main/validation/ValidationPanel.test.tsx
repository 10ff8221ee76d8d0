import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { eventTracker } from '../../../core/events/eventTracker';
import type { AgentOutput } from '../../../core/records/types';
import { useValidationFeedbackStore } from '../../../services/validator';
import { ValidationPanel, type ValidationPanelProps } from './ValidationPanel';

function out(agent_name: string, ...results: unknown[]): AgentOutput {
  return { agent_name, results: results as AgentOutput['results'] };
}

// Built in this order; the clash and critical findings must still come first.
const RESULTS: AgentOutput[] = [
  out('obvious_agent', { 'Missing Finding': 'Pleural effusion', 'Clinical Context': 'Dyspnoea' }, { 'Missing Finding': 'Heart size' }),
  out('action_plan', { 'Action 2': 'Follow-up CT in 3 months', 'Action 1': 'Refer to pulmonology' }),
  out('clash_agent', { sentence: 'No pneumothorax.', reason: 'Impression says pneumothorax', explanation: 'Findings and impression disagree.' }),
  out('expectation_agent', { expectation: 'never shown' }),
  out('critical_agent', { VALIDITY: ' Valid ', 'Critical Finding': 'Not a problem' }, { 'Critical Finding': 'Tension pneumothorax' }),
];

beforeEach(() => useValidationFeedbackStore.getState().reset());

function renderPanel(props: Partial<ValidationPanelProps> = {}) {
  const onClose = vi.fn();
  const all: ValidationPanelProps = { reportId: 41, results: RESULTS, validating: false, onClose, ...props };
  const view = render(<ValidationPanel {...all} />);
  return { ...view, onClose, props: all };
}

function cards() {
  return within(screen.getByRole('list', { name: 'Validation findings' })).queryAllByRole('article');
}

function card(text: string) {
  const found = cards().find((el) => el.textContent?.includes(text));
  if (!found) throw new Error(`no card with ${text}`);
  return found;
}

function headings() {
  return cards().map((el) => within(el).getByRole('heading', { level: 3 }).textContent);
}

describe('ValidationPanel cards', () => {
  it('puts clash and critical findings first and keeps the building order within each group', () => {
    renderPanel();
    expect(screen.getByRole('heading', { name: 'Validation Results' })).toBeInTheDocument();
    expect(headings()).toEqual([
      'Clash Detection',
      'Critical Pathology',
      'Obvious Findings',
      'Obvious Findings',
      'Recommended Action',
      'Recommended Action',
    ]);
    const texts = cards().map((el) => el.textContent);
    expect(texts[2]).toContain('Pleural effusion');
    expect(texts[3]).toContain('Heart size');
    // The actions come in key order, each as its own card.
    expect(texts[4]).toContain('Follow-up CT in 3 months');
    expect(texts[5]).toContain('Refer to pulmonology');
    expect(screen.queryByText('never shown')).not.toBeInTheDocument();
    expect(screen.queryByText('Not a problem')).not.toBeInTheDocument();
    expect(screen.getByText('6 findings')).toBeInTheDocument();
  });

  it.each([
    [
      'missing descriptors: the sentence small, then the descriptors',
      out('missing_desc_agent', { Sentence: 'A nodule in the left lobe.', Missing_descriptor: ['size', 'margin'] }),
      { small: 'A nodule in the left lobe.', normal: 'Missing descriptors: size, margin', absent: [] },
    ],
    [
      'obvious findings: the subject, then the explanation small',
      out('obvious_agent', { missing_finding: 'Pleura', action: 'Describe the pleura' }),
      { small: 'Action: Describe the pleura', normal: 'Pleura', absent: [] },
    ],
    [
      'standards: the explanation only',
      out('standard_agent', { finding: 'Liver lesion', applicable_standard: 'LI-RADS' }),
      { small: null, normal: 'Finding: Liver lesion', absent: ['Medical Standards'] },
    ],
    [
      'clash: the sentence small and the explanation, not the composed text',
      out('clash_agent', { sentence: 'No effusion.', reason: 'Effusion in impression', explanation: 'They disagree.' }),
      { small: 'No effusion.', normal: 'They disagree.', absent: ['Reason: Effusion in impression'] },
    ],
  ])('draws %s', (_name, output, expected) => {
    renderPanel({ results: [output] });
    const [only] = cards();
    const normal = within(only).getByText(expected.normal);
    expect(normal.closest('.text-caption')).toBeNull();
    if (expected.small) expect(within(only).getByText(expected.small).closest('.text-caption')).not.toBeNull();
    for (const text of expected.absent) expect(within(only).queryByText(text, { exact: false })).not.toBeInTheDocument();
  });

  it('shows the clash reason in bold', () => {
    renderPanel({ results: [out('clash_agent', { reason: 'Side mismatch' })] });
    expect(within(cards()[0]).getByText('Side mismatch').closest('.font-semibold')).not.toBeNull();
  });

  it('shows the action of a clash item that has nothing else', () => {
    renderPanel({ results: [out('clash_agent', { action: 'Check laterality' })] });
    expect(within(cards()[0]).getByText('Action: Check laterality')).toBeInTheDocument();
  });

  it('draws card text as Markdown, with the agents\' written line breaks', () => {
    renderPanel({ results: [out('action_plan', { 'Action 1': '**Urgent** review\\n\\n- first step\\n- second step' })] });
    const [only] = cards();
    expect(within(only).getByText('Urgent').tagName).toBe('STRONG');
    expect(within(only).getAllByRole('listitem').map((li) => li.textContent)).toEqual(['first step', 'second step']);
  });

  it('shows HTML in agent text as text, follows no links and loads no images', () => {
    const text = 'Size <b>5 mm</b> [see](javascript:alert(1)) ![scan](http://example.test/x.png)\n\n<img src=x onerror="alert(1)">';
    const { container } = renderPanel({ results: [out('action_plan', { 'Action 1': text })] });
    const [only] = cards();
    expect(only.querySelector('b, a, img, script')).toBeNull();
    expect(only.textContent).toContain('<b>5 mm</b>');
    expect(only.textContent).toContain('<img src=x onerror="alert(1)">');
    expect(within(only).getByText('see')).toBeInTheDocument();
    expect(within(only).getByText('scan')).toBeInTheDocument();
    expect(container.querySelector('a, img')).toBeNull();
  });
});

describe('dismissing a card', () => {
  it('hides that card only, also when the panel is opened again over the same report', async () => {
    const user = userEvent.setup();
    const { unmount, props } = renderPanel();
    await user.click(within(card('Impression says pneumothorax')).getByRole('button', { name: 'Dismiss Clash Detection' }));
    expect(headings()).toEqual(['Critical Pathology', 'Obvious Findings', 'Obvious Findings', 'Recommended Action', 'Recommended Action']);
    expect(useValidationFeedbackStore.getState().dismissedIds).toEqual(['clash_agent-2-0']);
    expect(screen.getByRole('heading', { name: 'Validation Results' })).toHaveFocus();

    unmount();
    render(<ValidationPanel {...props} />);
    expect(headings()).not.toContain('Clash Detection');
  });

  it('shows every card again after a new validation', async () => {
    const user = userEvent.setup();
    const { rerender, props } = renderPanel();
    await user.click(within(card('Heart size')).getByRole('button', { name: 'Dismiss Obvious Findings' }));
    await user.click(within(card('Tension pneumothorax')).getByRole('button', { name: 'Agree' }));
    expect(cards()).toHaveLength(5);

    rerender(<ValidationPanel {...props} validating />);
    rerender(<ValidationPanel {...props} validating={false} />);
    expect(cards()).toHaveLength(6);
    expect(within(card('Tension pneumothorax')).getByRole('button', { name: 'Agree' })).toBeInTheDocument();
  });

  it('starts afresh for another report', async () => {
    const user = userEvent.setup();
    const { rerender, props } = renderPanel();
    await user.click(within(card('Heart size')).getByRole('button', { name: 'Dismiss Obvious Findings' }));
    rerender(<ValidationPanel {...props} reportId={42} />);
    expect(cards()).toHaveLength(6);
  });

  it('says so when every card was dismissed, instead of "All Clear!"', async () => {
    const user = userEvent.setup();
    renderPanel({ results: [out('clash_agent', { reason: 'Side mismatch' })] });
    await user.click(screen.getByRole('button', { name: 'Dismiss Clash Detection' }));
    expect(screen.getByText('All findings dismissed')).toBeInTheDocument();
    expect(screen.queryByText('All Clear!')).not.toBeInTheDocument();
  });
});

describe('agreeing and disagreeing', () => {
  it.each([
    ['Agree', 'agree', 'You agreed with this finding'],
    ['Disagree', 'disagree', 'You disagreed with this finding'],
  ] as const)('%s records the verdict once and replaces the buttons', async (button, feedback, text) => {
    const user = userEvent.setup();
    const spy = vi.spyOn(eventTracker, 'validationFeedback').mockImplementation(() => {});
    renderPanel();
    const chosen = card('Tension pneumothorax');
    await user.click(within(chosen).getByRole('button', { name: button }));

    expect(spy).toHaveBeenCalledTimes(1);
    expect(spy).toHaveBeenCalledWith(41, 'critical_agent', 'critical_agent-4-1', feedback);
    expect(within(chosen).getByText(text)).toBeInTheDocument();
    expect(within(chosen).queryByRole('button', { name: /agree/i })).not.toBeInTheDocument();
    // The other cards still ask.
    expect(within(card('Impression says pneumothorax')).getByRole('button', { name: 'Agree' })).toBeInTheDocument();
  });

  it('shows the verdict without sending anything when the report id is not known', async () => {
    const user = userEvent.setup();
    const spy = vi.spyOn(eventTracker, 'validationFeedback').mockImplementation(() => {});
    renderPanel({ reportId: Number.NaN });
    await user.click(within(card('Heart size')).getByRole('button', { name: 'Disagree' }));
    expect(spy).not.toHaveBeenCalled();
    expect(within(card('Heart size')).getByText('You disagreed with this finding')).toBeInTheDocument();
  });
});

describe('panel states', () => {
  it('shows three placeholder cards while validating, and no stale cards', () => {
    const { container } = renderPanel({ validating: true });
    expect(screen.getByRole('status', { name: 'Validating report' })).toBeInTheDocument();
    expect(container.querySelectorAll('[data-placeholder-card]')).toHaveLength(3);
    expect(screen.getByText('Validating...')).toBeInTheDocument();
    expect(screen.queryByRole('article')).not.toBeInTheDocument();
    expect(screen.queryByText('All Clear!')).not.toBeInTheDocument();
  });

  it('is all clear when no agent found anything', () => {
    renderPanel({ results: [out('obvious_agent', { validity: 'VALID' }), out('expectation_agent', { a: 1 })] });
    expect(screen.getByText('All Clear!')).toBeInTheDocument();
    expect(screen.getByText('No validation issues found. The report looks good.')).toBeInTheDocument();
    expect(screen.queryByRole('article')).not.toBeInTheDocument();
  });

  it.each([
    ['a failed run', { results: [], error: 'Failed to validate report. Please try again.' }, 'Failed to validate report. Please try again.'],
    ['unreadable results', { results: [out('clash_agent'), { agent_name: 'clash_agent', results: 'oops' } as unknown as AgentOutput] }, 'Failed to validate report. Please try again.'],
  ])('reports %s as a failure, not as all clear', (_name, props, message) => {
    renderPanel(props);
    const alert = screen.getByRole('alert');
    expect(within(alert).getByText('Validation failed')).toBeInTheDocument();
    expect(within(alert).getByText(message)).toBeInTheDocument();
    expect(screen.queryByText('All Clear!')).not.toBeInTheDocument();
  });

  it('keeps readable cards beside a note on the unreadable agents', () => {
    renderPanel({ results: [{ agent_name: 'comparison_agent', results: null } as unknown as AgentOutput, out('clash_agent', { reason: 'Side mismatch' })] });
    expect(headings()).toEqual(['Clash Detection']);
    expect(screen.getByText('Some results could not be read: Comparison Issue')).toBeInTheDocument();
  });

  it('closes from its close button', async () => {
    const user = userEvent.setup();
    const { onClose } = renderPanel();
    await user.click(screen.getByRole('button', { name: 'Close validation results' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
