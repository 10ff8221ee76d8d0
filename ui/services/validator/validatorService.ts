/**
 * The backend's validator: runs the checking agents over a stored report (or answers the last
 * run, when a cached answer is preferred) and returns each agent's raw results.
 */
import { apiClient } from '../../core/api';
import type { AgentOutput, ValidatorRequest } from '../../core/records/types';
import { isResultItem } from './fields';

export const VALIDATE_PATH = '/api/v3/validator/validate-report';

/** The part of the backend client the service uses (a fake in unit tests). */
export interface ValidatorClient {
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
}

/**
 * The answer's agent outputs. An answer without an `agent_outputs` list is an error; an entry
 * without an agent name cannot be shown and is left out. `results` is passed on as received:
 * the mappings skip an output whose results are not a list, so one bad agent never hides the
 * others.
 */
function readAgentOutputs(answer: unknown): AgentOutput[] {
  if (!isResultItem(answer) || !Array.isArray(answer.agent_outputs)) {
    throw new Error('Invalid response: agent_outputs not found');
  }
  const outputs: AgentOutput[] = [];
  for (const entry of answer.agent_outputs as unknown[]) {
    if (isResultItem(entry) && typeof entry.agent_name === 'string' && entry.agent_name !== '') {
      outputs.push(entry as unknown as AgentOutput);
    } else {
      console.warn('Ignoring a validator output without an agent name:', entry);
    }
  }
  return outputs;
}

export function createValidatorService(client: ValidatorClient = apiClient) {
  return {
    /** Runs (or, with `prefer_cached`, may reuse) the validation of a stored report. */
    async validateReport(request: ValidatorRequest): Promise<AgentOutput[]> {
      try {
        const reportId = request.report_id;
        if (!Number.isSafeInteger(reportId) || reportId <= 0) {
          throw new Error(`Invalid report id: ${String(reportId)}`);
        }
        const body: ValidatorRequest = { report_id: reportId };
        if (request.prefer_cached !== undefined) body.prefer_cached = request.prefer_cached;
        return readAgentOutputs(await client.post<unknown>(VALIDATE_PATH, body));
      } catch (error) {
        console.error('Failed to validate report:', error);
        throw error;
      }
    },
  };
}

export type ValidatorService = ReturnType<typeof createValidatorService>;

export const validatorService: ValidatorService = createValidatorService();
