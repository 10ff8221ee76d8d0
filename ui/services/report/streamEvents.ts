/**
 * The dispatch table of the report streams: one channel message in, the callback to run out.
 * Pure: nothing here calls a callback or keeps state, so the table can be tested on its own and
 * the stream runner decides when and how safely to call.
 */
import {
  TEMPLATE_SELECTION_INPUT,
  type ChangeAnalysisData,
  type DoneData,
  type EventData,
  type InterruptData,
  type InterruptEventData,
  type InterruptTemplate,
  type NodeOutput,
  type StreamCallbacks,
  type TemplateSelectionInterrupt,
} from './types';

/** What one message asks for. */
export type Dispatch<C = StreamCallbacks> =
  /** A callback to run; the stream goes on. */
  | { kind: 'call'; run: (callbacks: C) => unknown }
  /** A callback to run, after which the stream is over. */
  | { kind: 'end'; ending: 'done' | 'interrupt' | 'error'; run: (callbacks: C) => unknown }
  /** Nothing to do: an event type the UI does not use, or an optional callback not given. */
  | { kind: 'skip' }
  /** A message that breaks the event rules; `problem` says which. */
  | { kind: 'malformed'; problem: string };

/** Used when an "error" event carries no text of its own. */
export const UNKNOWN_STREAM_ERROR = 'The report service reported an error';
/** Used when an "interrupt" event cannot be answered (no report id or no question). */
export const UNUSABLE_INTERRUPT = 'The report service asked a question that cannot be answered';

type Handler = (message: Record<string, unknown>, data: EventData) => Dispatch;

const SKIP: Dispatch = { kind: 'skip' };

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isInteger(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value);
}

function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

function isText(value: unknown): value is string {
  return typeof value === 'string';
}

const malformed = (problem: string): Dispatch => ({ kind: 'malformed', problem });
const call = (run: (callbacks: StreamCallbacks) => unknown): Dispatch => ({ kind: 'call', run });

type TextCallback = 'onReportShell' | 'onObservationLine' | 'onObservationsDone' | 'onImpressionAdvice';

/** A handler for the events of which only one text field is read; their data goes on whole. */
function textEvent(field: 'prose' | 'content', callback: TextCallback): Handler {
  return (_message, data) => {
    if (!isText(data[field])) return malformed(`\`${field}\` is not text`);
    // The field was checked just above, which is all the callback's data type promises.
    return call((callbacks) => (callbacks[callback] as ((data: EventData) => void) | undefined)?.(data));
  };
}

/** Copies `record` without the listed fields whose values fail their check. */
function withoutWrongTypes(
  record: Record<string, unknown>,
  checks: Record<string, (value: unknown) => boolean>,
): Record<string, unknown> {
  const out = { ...record };
  for (const [field, check] of Object.entries(checks)) {
    if (field in out && !check(out[field])) delete out[field];
  }
  return out;
}

const TEMPLATE_FIELDS = {
  id: isInteger,
  name: isText,
  selector_confidence: isNumber,
  mod_study_name: isText,
};

/**
 * The step output with the fields callers read checked: a field of the wrong type is dropped,
 * so that a caller testing for it sees it as absent instead of reading a number as text.
 */
export function checkedNodeOutput(data: EventData): NodeOutput {
  const out = withoutWrongTypes(data, {
    patient_metadata: isObject,
    template: isObject,
    restructure_report: isText,
  });
  if (isObject(out.patient_metadata)) {
    out.patient_metadata = withoutWrongTypes(out.patient_metadata, { age: isNumber, gender: isText });
  }
  if (isObject(out.template)) out.template = withoutWrongTypes(out.template, TEMPLATE_FIELDS);
  return out as NodeOutput;
}

function checkedInterrupt(value: unknown): InterruptData | null {
  if (!isObject(value) || !isText(value.type)) return null;
  if (value.type === TEMPLATE_SELECTION_INPUT) {
    const offered = Array.isArray(value.filtered_templates) ? value.filtered_templates : [];
    const templates = offered.filter(
      (t): t is InterruptTemplate => isObject(t) && isInteger(t.id) && isText(t.name),
    );
    return {
      ...value,
      type: TEMPLATE_SELECTION_INPUT,
      filtered_templates: templates,
      study_name: isText(value.study_name) ? value.study_name : '',
      message: isText(value.message) ? value.message : '',
      selector_confidence: isNumber(value.selector_confidence)
        ? Math.min(1, Math.max(0, value.selector_confidence))
        : 0,
      selector_reasoning: isText(value.selector_reasoning) ? value.selector_reasoning : '',
    };
  }
  const missing = Array.isArray(value.missing_fields) ? value.missing_fields.filter(isText) : [];
  return {
    ...value,
    type: value.type,
    missing_fields: missing,
    current_transcript: isText(value.current_transcript) ? value.current_transcript : '',
  };
}

const HANDLERS: Record<string, Handler> = {
  report_id: (_message, data) => {
    const id = data.report_id;
    if (!isInteger(id)) return malformed('`report_id` is not an integer');
    return call((callbacks) => callbacks.onReportId(id));
  },

  node_complete: (message, data) => {
    const node = message.node;
    if (!isText(node)) return malformed('`node` is not text');
    const output = checkedNodeOutput(data);
    return call((callbacks) => callbacks.onNodeComplete(node, output));
  },

  token: (message, data) => {
    const content = data.content;
    if (!isText(content)) return malformed('`content` is not text');
    const node = isText(data.node) ? data.node : isText(message.node) ? message.node : '';
    return call((callbacks) => callbacks.onToken?.(node, content));
  },

  report_shell: textEvent('prose', 'onReportShell'),
  observation_line: textEvent('content', 'onObservationLine'),
  observations_done: textEvent('prose', 'onObservationsDone'),
  impression_advice: textEvent('prose', 'onImpressionAdvice'),

  change_analysis: (_message, data) => {
    if (!isText(data.execution_path)) return malformed('`execution_path` is not text');
    const affected = Array.isArray(data.affected_sections) ? data.affected_sections.filter(isText) : [];
    const analysis: ChangeAnalysisData = { ...data, execution_path: data.execution_path, affected_sections: affected };
    return call((callbacks) => callbacks.onChangeAnalysis?.(analysis));
  },

  section_complete: (_message, data) => {
    if (!isText(data.section)) return malformed('`section` is not text');
    if (!isText(data.content)) return malformed('`content` is not text');
    const section = { ...data, section: data.section, content: data.content };
    return call((callbacks) => callbacks.onSectionComplete?.(section));
  },

  full_rebuild_redirect: () => call((callbacks) => callbacks.onFullRebuildRedirect?.()),

  // The three endings. Each ends the stream even when its content is faulty: the server has
  // said that it is finished, and waiting on would only end later in a time-out.
  interrupt: (_message, data) => {
    const question = checkedInterrupt(data.interrupt_data);
    if (!isInteger(data.report_id) || question === null) {
      return { kind: 'end', ending: 'error', run: (callbacks) => callbacks.onError(UNUSABLE_INTERRUPT) };
    }
    const interrupt: InterruptEventData = { ...data, report_id: data.report_id, interrupt_data: question };
    return { kind: 'end', ending: 'interrupt', run: (callbacks) => callbacks.onInterrupt(interrupt) };
  },

  done: (_message, data) => {
    const done = withoutWrongTypes(data, { report_id: isInteger }) as DoneData;
    return { kind: 'end', ending: 'done', run: (callbacks) => callbacks.onDone(done) };
  },

  error: (message, data) => {
    const text = isText(message.message) && message.message !== ''
      ? message.message
      : isText(data.message) && data.message !== ''
        ? data.message
        : UNKNOWN_STREAM_ERROR;
    return { kind: 'end', ending: 'error', run: (callbacks) => callbacks.onError(text) };
  },
};

const ENDINGS = new Set(['interrupt', 'done', 'error']);

/** The event types the streams act on. */
export const STREAM_EVENT_TYPES: readonly string[] = Object.keys(HANDLERS);

/**
 * Looks one channel message up in the dispatch table. A message that is not an object with a
 * text `event` is malformed, and so is one whose `data` is not an object, except that the three
 * endings still end the stream. An absent `data` reads as empty. Other event types are skipped.
 */
export function dispatchFor(message: unknown): Dispatch {
  if (!isObject(message)) return malformed('not an object');
  const type = message.event;
  if (!isText(type)) return malformed('`event` is not text');
  if (!Object.prototype.hasOwnProperty.call(HANDLERS, type)) return SKIP;
  const data = message.data ?? {};
  if (isObject(data)) return HANDLERS[type](message, data);
  // An ending still ends the stream; its data reads as empty.
  return ENDINGS.has(type) ? HANDLERS[type](message, {}) : malformed('`data` is not an object');
}

/** Whether an interrupt is the template question (else it asks for age, gender or study). */
export function isTemplateSelection(data: InterruptData): data is TemplateSelectionInterrupt {
  return data.type === TEMPLATE_SELECTION_INPUT;
}

/** Whether a surgical plan means the whole report must be rebuilt afterwards. */
export function needsFullRebuild(analysis: Pick<ChangeAnalysisData, 'execution_path'>): boolean {
  return analysis.execution_path === 'full_rebuild' || analysis.execution_path === 'clean_report';
}
