/**
 * The validation panel's per-view state: which cards were dismissed and what the user said about
 * each. A new validation starts afresh (`reset`).
 */
import { create } from 'zustand';
import type { EventTracker } from '../../core/events/eventTracker';
import { recordFindingFeedback, type FindingFeedback } from './feedback';
import type { ValidationFinding } from './findings';

export interface ValidationFeedbackState {
  dismissedIds: string[];
  /** The verdict given on each card, by finding id. */
  feedback: Record<string, FindingFeedback>;
  dismiss(findingId: string): void;
  /**
   * Records the verdict once per card: the buttons are gone after the first choice, so a second
   * call for the same card changes nothing and sends nothing.
   */
  giveFeedback(
    reportId: number | string | null | undefined,
    finding: Pick<ValidationFinding, 'id' | 'agent_name'>,
    choice: FindingFeedback,
    tracker?: Pick<EventTracker, 'validationFeedback'>,
  ): void;
  /** Shows every card again and forgets the verdicts (a new validation). */
  reset(): void;
}

export const useValidationFeedbackStore = create<ValidationFeedbackState>()((set, get) => ({
  dismissedIds: [],
  feedback: {},
  dismiss(findingId) {
    if (get().dismissedIds.includes(findingId)) return;
    set((state) => ({ dismissedIds: [...state.dismissedIds, findingId] }));
  },
  giveFeedback(reportId, finding, choice, tracker) {
    if (Object.prototype.hasOwnProperty.call(get().feedback, finding.id)) return;
    set((state) => ({ feedback: { ...state.feedback, [finding.id]: choice } }));
    recordFindingFeedback(reportId, finding, choice, tracker);
  },
  reset() {
    set({ dismissedIds: [], feedback: {} });
  },
}));
