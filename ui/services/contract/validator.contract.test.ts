import { beforeAll, describe, expect, it, vi } from 'vitest';
import { apiClient, NetworkError } from '../../core/api';
import { buildValidationFindings, buildValidationFlags, placeFlags, validatorService } from '../validator';
import { createAccount, useAccount } from './support';

// A chest CT whose impression reports the pneumothorax that the findings exclude, with a nodule
// without a size and no word about the pleura: every checking agent has something to say.
const REPORT = [
  'CT CHEST', //                                  0
  '', //                                          1
  'FINDINGS:', //                                 2
  'A nodule is seen in the right upper lobe.', // 3
  'No pneumothorax.', //                          4
  'The heart is normal in size.', //              5
  '', //                                          6
  'IMPRESSION:', //                               7
  'Small right pneumothorax.', //                 8
].join('\n');

// The same pneumothorax, stated consistently, described in full and reported as communicated.
const CLEAN_REPORT = [
  'FINDINGS:',
  'Small right pneumothorax.',
  'The pleura is otherwise normal.',
  'IMPRESSION:',
  'Small right pneumothorax, communicated to the referring clinician.',
].join('\n');

async function createReport(text: string): Promise<number> {
  const report = await apiClient.post<{ report_id: number }>('/api/v2/reports', {
    title: 'CT Chest',
    restructure_report: text,
  });
  return report.report_id;
}

beforeAll(async () => {
  await useAccount(await createAccount());
});

describe('validatorService against the running backend', () => {
  it('validates a stored report and its answer becomes cards in the urgent-first order', async () => {
    const reportId = await createReport(REPORT);
    const outputs = await validatorService.validateReport({ report_id: reportId });

    const findings = buildValidationFindings(outputs);
    expect(findings.map((f) => f.id)).toEqual([
      'clash_agent-0-0',
      'critical_agent-1-0',
      'missing_desc_agent-2-0',
      'obvious_agent-3-0',
      'action_plan-4-0',
      'action_plan-4-1',
    ]);
    const [clash, critical, missing, obvious, firstAction] = findings;
    expect(clash).toMatchObject({
      title: 'Clash Detection',
      subject: 'The findings exclude pneumothorax but the impression reports it.',
      clash: { sentence: 'Small right pneumothorax.' },
    });
    expect(critical).toMatchObject({ title: 'Critical Pathology', subject: 'Pneumothorax' });
    expect(critical.explanation).toContain('Report Section: IMPRESSION');
    expect(critical.explanation).toContain('Escalation Gap: ');
    expect(missing).toMatchObject({
      subject: 'A nodule is seen in the right upper lobe.',
      explanation: 'Missing descriptors: size',
    });
    expect(obvious).toMatchObject({ subject: 'Pleural spaces' });
    expect(obvious.explanation).toContain('Report Section: FINDINGS');
    expect(firstAction.explanation).toBe('Reconcile the findings and the impression about pneumothorax.');

    // Dismissing a card hides exactly that card.
    expect(buildValidationFindings(outputs, [critical.id]).map((f) => f.id)).not.toContain(critical.id);
    expect(buildValidationFindings(outputs, [critical.id])).toHaveLength(5);
  });

  it('places the same answer as flags on the report lines', async () => {
    const reportId = await createReport(REPORT);
    const flags = buildValidationFlags(await validatorService.validateReport({ report_id: reportId }));
    const placed = placeFlags(REPORT, flags);

    expect(Object.fromEntries([...placed].map(([line, on]) => [line, [on.color, on.ids]]))).toEqual({
      // The obvious-findings flag names its section, FINDINGS, which no body line contains.
      2: ['yellow', 'obvious_agent-3-0'],
      3: ['orange', 'missing_desc_agent-2-0'],
      // The critical flag and the recommended actions go to the impression (there is no ADVICE).
      7: ['red', 'critical_agent-1-0,action_plan-4-0-0,action_plan-4-0-1'],
      8: ['red', 'clash_agent-0-0'],
    });
    expect(placed.get(3)?.flags[0]).toMatchObject({ title: 'Missing Descriptor', summary: 'Missing: size' });
  });

  it('a consistent report gives no cards, though the critical agent still reports its (valid) check', async () => {
    const reportId = await createReport(CLEAN_REPORT);
    const outputs = await validatorService.validateReport({ report_id: reportId });
    const critical = outputs.find((o) => o.agent_name === 'critical_agent');
    expect(critical?.results).toEqual([expect.objectContaining({ Validity: 'Valid' })]);
    expect(buildValidationFindings(outputs)).toEqual([]);
    expect(buildValidationFlags(outputs)).toEqual([]);
  });

  it('prefer_cached answers the last validation; without it the agents run on the new text', async () => {
    const reportId = await createReport(REPORT);
    const first = await validatorService.validateReport({ report_id: reportId });
    await apiClient.put(`/api/v2/reports/${reportId}`, { restructure_report: CLEAN_REPORT });

    const cached = await validatorService.validateReport({ report_id: reportId, prefer_cached: true });
    expect(cached).toEqual(first);
    const fresh = await validatorService.validateReport({ report_id: reportId, prefer_cached: false });
    expect(buildValidationFindings(fresh)).toEqual([]);
  });

  it("a report that is not the user's is the backend's 404, logged and rethrown", async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failure = await validatorService.validateReport({ report_id: 987_654_321 }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(NetworkError);
    expect(failure).toMatchObject({ status: 404 });
    expect(error).toHaveBeenCalledWith('Failed to validate report:', failure);
  });
});
