/**
 * The dispatch table of the QC edit stream: one channel message in, the handler to run out.
 * Pure, like the report streams' table; the shared stream runner decides when to call.
 */
import type { Dispatch } from '../report/streamEvents';
import { isObject } from '../shared/responses';
import { readChangeAnalysis, readEditResult } from './records';
import type { QcEditStreamHandlers } from './types';

export type QcDispatch = Dispatch<QcEditStreamHandlers>;

/** Used when an "error" event carries no text of its own. */
export const UNKNOWN_SSE_ERROR = 'Unknown SSE error';

const SKIP: QcDispatch = { kind: 'skip' };
const malformed = (problem: string): QcDispatch => ({ kind: 'malformed', problem });
const call = (run: (handlers: QcEditStreamHandlers) => unknown): QcDispatch => ({ kind: 'call', run });

type Handler = (message: Record<string, unknown>, data: Record<string, unknown>) => QcDispatch;

const HANDLERS: Record<string, Handler> = {
  request_id: (_message, data) => {
    const id = data.request_id;
    if (typeof id !== 'string' || id === '') return malformed('`request_id` is not text');
    return call((handlers) => handlers.onRequestId(id));
  },

  change_analysis: (_message, data) => {
    const analysis = readChangeAnalysis(data);
    if (!analysis) return malformed('`change_type` or `execution_path` is not text');
    return call((handlers) => handlers.onChangeAnalysis(analysis));
  },

  section_complete: (_message, data) => {
    const name = data.section;
    if (typeof name !== 'string') return malformed('`section` is not text');
    return call((handlers) => handlers.onSectionComplete(name));
  },

  // A "done" whose result cannot be read still ends the stream, as a failure: the server is
  // finished, and the reviewer must see that the run gave nothing usable.
  done: (_message, data) => {
    try {
      const result = readEditResult(data);
      return { kind: 'end', ending: 'done', run: (handlers) => handlers.onDone(result) };
    } catch (error) {
      const text = error instanceof Error ? error.message : UNKNOWN_SSE_ERROR;
      return { kind: 'end', ending: 'error', run: (handlers) => handlers.onError(text) };
    }
  },

  error: (message, data) => {
    const text =
      typeof message.message === 'string' && message.message !== ''
        ? message.message
        : typeof data.message === 'string' && data.message !== ''
          ? data.message
          : UNKNOWN_SSE_ERROR;
    return { kind: 'end', ending: 'error', run: (handlers) => handlers.onError(text) };
  },
};

const ENDINGS = new Set(['done', 'error']);

/**
 * Looks one channel message up. Unknown event types are skipped; an ending whose `data` is not
 * an object still ends the stream.
 */
export function dispatchQcEvent(message: unknown): QcDispatch {
  if (!isObject(message)) return malformed('not an object');
  const type = message.event;
  if (typeof type !== 'string') return malformed('`event` is not text');
  if (!Object.prototype.hasOwnProperty.call(HANDLERS, type)) return SKIP;
  const data = message.data ?? {};
  if (isObject(data)) return HANDLERS[type](message, data);
  return ENDINGS.has(type) ? HANDLERS[type](message, {}) : malformed('`data` is not an object');
}
