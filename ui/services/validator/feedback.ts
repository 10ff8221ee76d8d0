/** Agreeing or disagreeing with a validation card, recorded as a usage event. */
import { eventTracker, type EventTracker } from '../../core/events/eventTracker';
import type { ValidationFinding } from './findings';

export type FindingFeedback = 'agree' | 'disagree';

/** What the card says once the user has chosen. */
export const FEEDBACK_TEXT: Record<FindingFeedback, string> = {
  agree: 'You agreed with this finding',
  disagree: 'You disagreed with this finding',
};

/** A stored report's id, or null when the view does not know one. */
export function knownReportId(reportId: number | string | null | undefined): number | null {
  if (reportId === null || reportId === undefined || reportId === '') return null;
  const id = Number(reportId);
  return Number.isSafeInteger(id) && id > 0 ? id : null;
}

/**
 * Records the user's verdict on a card as "validation_feedback". Without a known report id there
 * is nothing to attach it to and nothing is sent. Answers whether an event was queued.
 */
export function recordFindingFeedback(
  reportId: number | string | null | undefined,
  finding: Pick<ValidationFinding, 'id' | 'agent_name'>,
  feedback: FindingFeedback,
  tracker: Pick<EventTracker, 'validationFeedback'> = eventTracker,
): boolean {
  const id = knownReportId(reportId);
  if (id === null) return false;
  tracker.validationFeedback(id, finding.agent_name, finding.id, feedback);
  return true;
}
