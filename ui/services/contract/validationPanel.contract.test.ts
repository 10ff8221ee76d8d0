import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { apiClient } from '../../core/api';
import { EventTracker, type UsageEvent } from '../../core/events/eventTracker';
import { validatorService, useValidationFeedbackStore } from '../validator';
import { panelContent, readValidation } from '../../workspace/main/validation/panelContent';
import { createAccount, services, useAccount } from './support';

// A chest CT whose impression contradicts its findings, with a nodule without a size and no word
// about the pleura: the panel gets cards from several agents.
const REPORT = [
  'FINDINGS:',
  'A nodule is seen in the right upper lobe.',
  'No pneumothorax.',
  '',
  'IMPRESSION:',
  'Small right pneumothorax.',
].join('\n');

let tracker: EventTracker;
let sent: Promise<Response>[];

beforeAll(async () => {
  await useAccount(await createAccount());
});

afterEach(() => {
  tracker?.dispose();
  useValidationFeedbackStore.getState().reset();
});

function newTracker(): EventTracker {
  sent = [];
  const posting = new EventTracker({
    collectorUrl: () => services.collectorUrl,
    post: (url, body) => {
      sent.push(fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }));
    },
    target: null,
  });
  posting.setUserId('validation-panel-contract');
  return posting;
}

async function storedFeedback(sessionId: string): Promise<UsageEvent[]> {
  const response = await fetch(`${services.collectorUrl}/api/v1/events?event_type=validation_feedback&session_id=${sessionId}&limit=50`);
  expect(response.ok).toBe(true);
  return ((await response.json()) as { events: UsageEvent[] }).events;
}

describe('the validation panel over the running backend and collector', () => {
  it('shows the real answer as cards and records each verdict once, with the card id', async () => {
    const created = await apiClient.post<{ report_id: number }>('/api/v2/reports', { title: 'CT Chest', restructure_report: REPORT });
    const reportId = created.report_id;
    const read = readValidation(await validatorService.validateReport({ report_id: reportId }));

    const content = panelContent({ read, validating: false, dismissedIds: [] });
    expect(content.kind).toBe('findings');
    if (content.kind !== 'findings') return;
    // Every agent of the real answer could be read, and the urgent cards lead.
    expect(content.unreadable).toEqual([]);
    expect(content.findings[0].agent_name).toBe('clash_agent');
    expect(content.findings.length).toBeGreaterThanOrEqual(3);

    tracker = newTracker();
    const [first, second] = content.findings;
    const store = useValidationFeedbackStore.getState();
    store.giveFeedback(reportId, first, 'agree', tracker);
    store.giveFeedback(reportId, first, 'disagree', tracker);
    store.giveFeedback(reportId, second, 'disagree', tracker);
    tracker.flush();
    const responses = await Promise.all(sent);
    expect(responses.map((r) => r.status)).toEqual([200]);

    // The second choice on the first card was refused: two verdicts reach the collector.
    const events = await storedFeedback(tracker.sessionId);
    expect(events).toHaveLength(2);
    for (const [finding, feedback] of [
      [first, 'agree'],
      [second, 'disagree'],
    ] as const) {
      expect(events).toContainEqual(
        expect.objectContaining({
          event_type: 'validation_feedback',
          phase: 'validation',
          report_id: reportId,
          payload: { report_id: reportId, agent_name: finding.agent_name, card_id: finding.id, feedback },
        }),
      );
    }
  });

  it('says the cards were dismissed, not "all clear", once every real card is dismissed', async () => {
    const created = await apiClient.post<{ report_id: number }>('/api/v2/reports', { title: 'CT Chest', restructure_report: REPORT });
    const read = readValidation(await validatorService.validateReport({ report_id: created.report_id }));
    const all = read?.findings.map((f) => f.id) ?? [];
    expect(all.length).toBeGreaterThan(0);
    expect(panelContent({ read, validating: false, dismissedIds: all })).toEqual({ kind: 'all-dismissed', dismissed: all.length, unreadable: [] });
  });
});
