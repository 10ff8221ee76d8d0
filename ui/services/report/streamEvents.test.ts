import { describe, expect, it } from 'vitest';
import {
  UNKNOWN_STREAM_ERROR,
  UNUSABLE_INTERRUPT,
  checkedNodeOutput,
  dispatchFor,
  isTemplateSelection,
  needsFullRebuild,
} from './streamEvents';
import type { InterruptEventData, StreamCallbacks } from './types';

type Call = [name: string, ...args: unknown[]];

/** Callbacks that write down every call; `without` leaves optional ones out. */
function recorder(without: Array<keyof StreamCallbacks> = []) {
  const calls: Call[] = [];
  const names: Array<keyof StreamCallbacks> = [
    'onReportId', 'onNodeComplete', 'onToken', 'onObservationLine', 'onReportShell', 'onObservationsDone',
    'onImpressionAdvice', 'onChangeAnalysis', 'onSectionComplete', 'onFullRebuildRedirect', 'onInterrupt',
    'onDone', 'onError',
  ];
  const callbacks = {} as Record<string, (...args: unknown[]) => void>;
  for (const name of names) {
    if (!without.includes(name)) callbacks[name] = (...args: unknown[]) => calls.push([name, ...args]);
  }
  return { calls, callbacks: callbacks as unknown as StreamCallbacks };
}

/** Runs what the table says for one message; returns the calls and the kind of dispatch. */
function play(message: unknown, without: Array<keyof StreamCallbacks> = []) {
  const { calls, callbacks } = recorder(without);
  const dispatch = dispatchFor(message);
  if (dispatch.kind === 'call' || dispatch.kind === 'end') dispatch.run(callbacks);
  return { calls, dispatch };
}

const templateQuestion = {
  type: 'template_selection_input',
  filtered_templates: [{ id: 3, name: 'CT Abdomen' }],
  study_name: 'CT Abdomen',
  message: 'Choose a template for CT Abdomen.',
  selector_confidence: 0.5,
  selector_reasoning: 'two templates fit',
};

describe('stream dispatch table', () => {
  it.each<[string, unknown, Call[]]>([
    ['report_id', { event: 'report_id', data: { report_id: 41 } }, [['onReportId', 41]]],
    [
      'node_complete',
      { event: 'node_complete', node: 'format_and_store', data: { restructure_report: 'FINDINGS:\nNormal.' } },
      [['onNodeComplete', 'format_and_store', { restructure_report: 'FINDINGS:\nNormal.' }]],
    ],
    [
      'node_complete without data',
      { event: 'node_complete', node: 'routing' },
      [['onNodeComplete', 'routing', {}]],
    ],
    [
      'token (node inside data)',
      { event: 'token', node: 'generator', data: { node: 'generator', content: 'Liver is ' } },
      [['onToken', 'generator', 'Liver is ']],
    ],
    ['token (node only beside data)', { event: 'token', node: 'pass1', data: { content: 'x' } }, [['onToken', 'pass1', 'x']]],
    ['report_shell', { event: 'report_shell', data: { prose: 'HISTORY:' } }, [['onReportShell', { prose: 'HISTORY:' }]]],
    [
      'observation_line',
      { event: 'observation_line', data: { content: 'Liver is normal.', index: 0 } },
      [['onObservationLine', { content: 'Liver is normal.', index: 0 }]],
    ],
    ['observations_done', { event: 'observations_done', data: { prose: 'a\nb' } }, [['onObservationsDone', { prose: 'a\nb' }]]],
    ['impression_advice', { event: 'impression_advice', data: { prose: '' } }, [['onImpressionAdvice', { prose: '' }]]],
    [
      'change_analysis',
      { event: 'change_analysis', data: { execution_path: 'surgical', affected_sections: ['FINDINGS', 7] } },
      [['onChangeAnalysis', { execution_path: 'surgical', affected_sections: ['FINDINGS'] }]],
    ],
    [
      'change_analysis without sections',
      { event: 'change_analysis', data: { execution_path: 'clean_report' } },
      [['onChangeAnalysis', { execution_path: 'clean_report', affected_sections: [] }]],
    ],
    [
      'section_complete',
      { event: 'section_complete', data: { section: 'IMPRESSION', content: '1. Calculus.' } },
      [['onSectionComplete', { section: 'IMPRESSION', content: '1. Calculus.' }]],
    ],
    ['full_rebuild_redirect', { event: 'full_rebuild_redirect', data: {} }, [['onFullRebuildRedirect']]],
    ['done', { event: 'done', data: { report_id: 41 } }, [['onDone', { report_id: 41 }]]],
    ['done without a report id', { event: 'done', data: {} }, [['onDone', {}]]],
    ['done with a report id that is not an integer', { event: 'done', data: { report_id: '41' } }, [['onDone', {}]]],
    ['error', { event: 'error', data: {}, message: 'Pipeline failed' }, [['onError', 'Pipeline failed']]],
    ['error with its text in data', { event: 'error', data: { message: 'Pipeline failed' } }, [['onError', 'Pipeline failed']]],
    ['error without text', { event: 'error', data: {} }, [['onError', UNKNOWN_STREAM_ERROR]]],
    ['error whose data is not an object', { event: 'error', data: 'x', message: 'boom' }, [['onError', 'boom']]],
    [
      'interrupt',
      { event: 'interrupt', data: { report_id: 41, interrupt_data: templateQuestion } },
      [['onInterrupt', { report_id: 41, interrupt_data: templateQuestion }]],
    ],
  ])('%s reaches its callback', (_name, message, expected) => {
    expect(play(message).calls).toEqual(expected);
  });

  it.each([
    ['interrupt', 'interrupt'],
    ['done', 'done'],
    ['error', 'error'],
  ])('"%s" ends the stream', (event, ending) => {
    const data = event === 'interrupt' ? { report_id: 1, interrupt_data: { type: 'age_gender_study' } } : {};
    expect(dispatchFor({ event, data })).toMatchObject({ kind: 'end', ending });
  });

  it.each<[string, unknown]>([
    ['an array', [1, 2]],
    ['a number', 5],
    ['null', null],
    ['no event type', { data: {} }],
    ['an event type that is not text', { event: 3, data: {} }],
    ['data that is not an object', { event: 'token', data: ['Liver'] }],
    ['a report id that is not an integer', { event: 'report_id', data: { report_id: '41' } }],
    ['a fractional report id', { event: 'report_id', data: { report_id: 4.5 } }],
    ['a step without a name', { event: 'node_complete', data: {} }],
    ['a token without text', { event: 'token', node: 'generator', data: { content: 12 } }],
    ['a shell without prose', { event: 'report_shell', data: {} }],
    ['an observation line that is not text', { event: 'observation_line', data: { content: null } }],
    ['observations without prose', { event: 'observations_done', data: { prose: ['a'] } }],
    ['an impression without prose', { event: 'impression_advice', data: {} }],
    ['a plan without a path', { event: 'change_analysis', data: { affected_sections: [] } }],
    ['a section without a name', { event: 'section_complete', data: { content: 'x' } }],
    ['a section without a body', { event: 'section_complete', data: { section: 'FINDINGS' } }],
  ])('a message with %s is reported as malformed and calls nothing', (_name, message) => {
    const { calls, dispatch } = play(message);
    expect(dispatch.kind).toBe('malformed');
    expect(calls).toEqual([]);
  });

  it('skips event types it does not use, and a token when no token callback was given', () => {
    expect(play({ event: 'heartbeat', data: {} })).toEqual({ calls: [], dispatch: { kind: 'skip' } });
    // An inherited property name is not an event type either.
    expect(play({ event: 'toString', data: {} }).dispatch.kind).toBe('skip');
    expect(play({ event: 'token', data: { content: 'x' } }, ['onToken']).calls).toEqual([]);
    expect(play({ event: 'observation_line', data: { content: 'x' } }, ['onObservationLine']).calls).toEqual([]);
    expect(play({ event: 'full_rebuild_redirect' }, ['onFullRebuildRedirect']).calls).toEqual([]);
  });

  it.each<[string, unknown]>([
    ['no report id', { interrupt_data: templateQuestion }],
    ['no question', { report_id: 41 }],
    ['a question without a type', { report_id: 41, interrupt_data: { missing_fields: ['gender'] } }],
  ])('an interrupt with %s ends the stream as an error instead of asking', (_name, data) => {
    const { calls, dispatch } = play({ event: 'interrupt', data });
    expect(dispatch).toMatchObject({ kind: 'end', ending: 'error' });
    expect(calls).toEqual([['onError', UNUSABLE_INTERRUPT]]);
  });

  it('hands over a template question with only usable templates and its fields filled in', () => {
    const { calls } = play({
      event: 'interrupt',
      data: {
        report_id: 41,
        interrupt_data: {
          type: 'template_selection_input',
          filtered_templates: [{ id: 3, name: 'CT Abdomen' }, { id: '4', name: 'Bad id' }, { id: 5 }, null],
          selector_confidence: 1.7,
        },
      },
    });
    const interrupt = (calls[0][1] as InterruptEventData).interrupt_data;
    expect(isTemplateSelection(interrupt)).toBe(true);
    expect(interrupt).toEqual({
      type: 'template_selection_input',
      filtered_templates: [{ id: 3, name: 'CT Abdomen' }],
      study_name: '',
      message: '',
      selector_confidence: 1,
      selector_reasoning: '',
    });
  });

  it('hands over a missing-details question with text fields only', () => {
    const { calls } = play({
      event: 'interrupt',
      data: {
        report_id: 41,
        interrupt_data: { type: 'age_gender_study', missing_fields: ['gender', 2, 'study_name'] },
      },
    });
    const interrupt = (calls[0][1] as InterruptEventData).interrupt_data;
    expect(isTemplateSelection(interrupt)).toBe(false);
    expect(interrupt).toEqual({ type: 'age_gender_study', missing_fields: ['gender', 'study_name'], current_transcript: '' });
  });
});

describe('step outputs', () => {
  it('keeps the fields callers read when they have their types, and everything else as sent', () => {
    const extractor = {
      patient_metadata: { age: 58, gender: 'male' },
      template: { mod_study_name: 'CT Abdomen' },
      findings: [{ organ: 'liver' }],
    };
    expect(checkedNodeOutput(extractor)).toEqual(extractor);
  });

  it('drops read fields of the wrong type instead of passing them on, without touching the event', () => {
    const data = {
      patient_metadata: { age: '58', gender: 1 },
      template: { id: '3', name: 7, selector_confidence: 'high', mod_study_name: null, extra: true },
      restructure_report: 12,
    };
    const copy = structuredClone(data);
    expect(checkedNodeOutput(data)).toEqual({ patient_metadata: {}, template: { extra: true } });
    expect(data).toEqual(copy);
    expect(checkedNodeOutput({ patient_metadata: 'x', template: [1] })).toEqual({});
  });
});

describe('needsFullRebuild', () => {
  it.each([
    ['full_rebuild', true],
    ['clean_report', true],
    ['surgical', false],
    ['no_change', false],
  ])('%s → %s', (path, expected) => {
    expect(needsFullRebuild({ execution_path: path })).toBe(expected);
  });
});
