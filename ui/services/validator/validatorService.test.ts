import { describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api';
import { createValidatorService, VALIDATE_PATH, type ValidatorClient } from './validatorService';

function fakeClient(answer: unknown | (() => Promise<unknown>)) {
  const calls: Array<{ path: string; body: unknown }> = [];
  const client: ValidatorClient = {
    post: (async (path: string, body?: unknown) => {
      calls.push({ path, body });
      return typeof answer === 'function' ? (answer as () => Promise<unknown>)() : answer;
    }) as ValidatorClient['post'],
  };
  return { client, calls };
}

const ANSWER = {
  report_id: 7,
  cached: false,
  agent_outputs: [
    { agent_name: 'clash_agent', results: [{ sentence: 'x', reason: 'y' }] },
    { agent_name: 'action_plan', results: [] },
  ],
};

describe('validateReport', () => {
  it.each([
    [{ report_id: 7 }, { report_id: 7 }],
    [{ report_id: 7, prefer_cached: true }, { report_id: 7, prefer_cached: true }],
    [{ report_id: 7, prefer_cached: false }, { report_id: 7, prefer_cached: false }],
  ])('posts %j as %j and answers the agent outputs', async (request, body) => {
    const { client, calls } = fakeClient(ANSWER);
    const outputs = await createValidatorService(client).validateReport(request);
    expect(calls).toEqual([{ path: VALIDATE_PATH, body }]);
    expect(VALIDATE_PATH).toBe('/api/v3/validator/validate-report');
    expect(outputs).toEqual(ANSWER.agent_outputs);
  });

  it('passes an output whose results are not a list on to the mappings, which skip it', async () => {
    const outputs = [{ agent_name: 'clash_agent', results: null }, { agent_name: 'critical_agent', results: [] }];
    const { client } = fakeClient({ agent_outputs: outputs });
    await expect(createValidatorService(client).validateReport({ report_id: 1 })).resolves.toEqual(outputs);
  });

  it('leaves out entries without an agent name', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { client } = fakeClient({
      agent_outputs: [null, 'clash_agent', { results: [] }, { agent_name: 3, results: [] }, { agent_name: 'obvious_agent', results: [] }],
    });
    await expect(createValidatorService(client).validateReport({ report_id: 1 })).resolves.toEqual([
      { agent_name: 'obvious_agent', results: [] },
    ]);
    expect(warn).toHaveBeenCalledTimes(4);
  });

  it.each([
    ['no body', undefined],
    ['null', null],
    ['a list', [{ agent_name: 'clash_agent', results: [] }]],
    ['no agent_outputs', { report_id: 1, cached: false }],
    ['agent_outputs not a list', { agent_outputs: { agent_name: 'clash_agent', results: [] } }],
    ['agent_outputs null', { agent_outputs: null }],
  ])('an answer with %s is an error, logged and thrown', async (_name, answer) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { client } = fakeClient(answer);
    await expect(createValidatorService(client).validateReport({ report_id: 1 })).rejects.toThrow(
      'Invalid response: agent_outputs not found',
    );
    expect(error).toHaveBeenCalledWith('Failed to validate report:', expect.any(Error));
  });

  it('logs a failed request and rethrows the same error', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failure = new NetworkError('Report not found', { status: 404 });
    const { client } = fakeClient(() => Promise.reject(failure));
    await expect(createValidatorService(client).validateReport({ report_id: 9 })).rejects.toBe(failure);
    expect(error).toHaveBeenCalledWith('Failed to validate report:', failure);
  });

  it.each([Number.NaN, 0, -3, 1.5])('refuses the report id %s without a request', async (reportId) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { client, calls } = fakeClient(ANSWER);
    await expect(createValidatorService(client).validateReport({ report_id: reportId })).rejects.toThrow('Invalid report id');
    expect(calls).toEqual([]);
  });
});
