import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { EventTracker, eventTracker, type UsageEvent } from '../../core/events/eventTracker';
import type { AgentOutput } from '../../core/records/types';
import { FEEDBACK_TEXT, recordFindingFeedback } from './feedback';
import { buildValidationFindings } from './findings';
import { useValidationFeedbackStore } from './useValidationFeedbackStore';

const CLASH = { id: 'clash_agent-0-0', agent_name: 'clash_agent' };
const OBVIOUS = { id: 'obvious_agent-1-0', agent_name: 'obvious_agent' };

beforeEach(() => useValidationFeedbackStore.getState().reset());

describe('recording a verdict', () => {
  it.each([
    ['agree', 12, 12],
    ['disagree', '34', 34],
  ] as const)('%s with report id %j queues validation_feedback', (choice, reportId, sentId) => {
    const spy = vi.spyOn(eventTracker, 'validationFeedback').mockImplementation(() => {});
    expect(recordFindingFeedback(reportId, CLASH, choice)).toBe(true);
    expect(spy).toHaveBeenCalledWith(sentId, 'clash_agent', 'clash_agent-0-0', choice);
  });

  it.each([null, undefined, '', 0, 'abc', Number.NaN])('sends nothing without a known report id (%j)', (reportId) => {
    const spy = vi.spyOn(eventTracker, 'validationFeedback');
    expect(recordFindingFeedback(reportId, CLASH, 'agree')).toBe(false);
    expect(spy).not.toHaveBeenCalled();
  });

  it('reaches the collector as a "validation" event with the card id', () => {
    const sent: Array<{ events: UsageEvent[] }> = [];
    const tracker = new EventTracker({ collectorUrl: () => 'http://collector.test', post: (_url, body) => sent.push(body as { events: UsageEvent[] }), target: null });
    try {
      recordFindingFeedback(5, OBVIOUS, 'disagree', tracker);
      tracker.flush();
    } finally {
      tracker.dispose();
    }
    expect(sent[0].events).toHaveLength(1);
    expect(sent[0].events[0]).toMatchObject({
      event_type: 'validation_feedback',
      phase: 'validation',
      report_id: 5,
      payload: { report_id: 5, agent_name: 'obvious_agent', card_id: 'obvious_agent-1-0', feedback: 'disagree' },
    });
  });

  it('has the texts that replace the buttons', () => {
    expect(FEEDBACK_TEXT).toEqual({ agree: 'You agreed with this finding', disagree: 'You disagreed with this finding' });
  });
});

describe('the validation panel store', () => {
  let tracker: { validationFeedback: Mock<EventTracker['validationFeedback']> };
  beforeEach(() => {
    tracker = { validationFeedback: vi.fn<EventTracker['validationFeedback']>() };
  });
  afterEach(() => useValidationFeedbackStore.getState().reset());

  it('records one verdict per card: a second choice changes nothing and sends nothing', () => {
    const store = useValidationFeedbackStore.getState();
    store.giveFeedback(3, CLASH, 'agree', tracker);
    store.giveFeedback(3, CLASH, 'disagree', tracker);
    store.giveFeedback(3, OBVIOUS, 'disagree', tracker);
    expect(useValidationFeedbackStore.getState().feedback).toEqual({ [CLASH.id]: 'agree', [OBVIOUS.id]: 'disagree' });
    expect(tracker.validationFeedback.mock.calls).toEqual([
      [3, 'clash_agent', CLASH.id, 'agree'],
      [3, 'obvious_agent', OBVIOUS.id, 'disagree'],
    ]);
  });

  it('shows the verdict without a report id but sends no event', () => {
    useValidationFeedbackStore.getState().giveFeedback(null, CLASH, 'disagree', tracker);
    expect(useValidationFeedbackStore.getState().feedback[CLASH.id]).toBe('disagree');
    expect(tracker.validationFeedback).not.toHaveBeenCalled();
  });

  it('a dismissed card stays hidden until a new validation resets the panel', () => {
    const outputs: AgentOutput[] = [
      { agent_name: 'clash_agent', results: [{ reason: 'Clash' }] },
      { agent_name: 'obvious_agent', results: [{ 'Missing Finding': 'Pleura' }] },
    ];
    const visible = () => buildValidationFindings(outputs, useValidationFeedbackStore.getState().dismissedIds).map((f) => f.id);
    useValidationFeedbackStore.getState().dismiss(CLASH.id);
    useValidationFeedbackStore.getState().dismiss(CLASH.id);
    expect(useValidationFeedbackStore.getState().dismissedIds).toEqual([CLASH.id]);
    expect(visible()).toEqual([OBVIOUS.id]);
    useValidationFeedbackStore.getState().giveFeedback(1, OBVIOUS, 'agree', tracker);
    useValidationFeedbackStore.getState().reset();
    expect(visible()).toEqual([CLASH.id, OBVIOUS.id]);
    expect(useValidationFeedbackStore.getState().feedback).toEqual({});
  });
});
