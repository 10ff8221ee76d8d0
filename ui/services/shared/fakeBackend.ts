/**
 * For unit tests: a real `ApiClient` whose transport answers from a script and records every
 * request, so that tests see the exact paths, query keys and bodies that would be sent.
 */
import { ApiClient } from '../../core/api';

export interface RecordedRequest {
  method: string;
  /** Path and query after the base URL. */
  path: string;
  /** The JSON body, parsed; the form itself for a multipart upload; undefined without a body. */
  body: unknown;
}

export type ScriptedAnswer = { status: number; body?: unknown } | ((request: RecordedRequest) => { status: number; body?: unknown });

const BASE_URL = 'https://backend.test/agentic';

export function fakeBackend(answers: ScriptedAnswer[] = []) {
  const requests: RecordedRequest[] = [];
  const queue = [...answers];
  const fetchFn = async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const body = init.body;
    const request: RecordedRequest = {
      method: init.method ?? 'GET',
      path: String(input).slice(BASE_URL.length),
      body: typeof body === 'string' ? JSON.parse(body) : (body ?? undefined),
    };
    requests.push(request);
    const next = queue.shift();
    if (!next) throw new Error(`unexpected request ${request.method} ${request.path}`);
    const answer = typeof next === 'function' ? next(request) : next;
    const text = answer.body === undefined ? null : JSON.stringify(answer.body);
    return new Response(answer.status === 204 ? null : text, { status: answer.status });
  };
  return {
    client: new ApiClient(BASE_URL, fetchFn as typeof fetch),
    requests,
    /** Adds answers for the requests still to come. */
    answer(...more: ScriptedAnswer[]) {
      queue.push(...more);
    },
  };
}

export const ok = (body: unknown) => ({ status: 200, body });
