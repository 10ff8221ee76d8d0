/**
 * The panel's work in progress kept in browser storage, so that a reload of the panel or a restart
 * of the program loses nothing that was dictated or edited. It belongs to one user; another
 * user's draft is never restored.
 */
import type { CurrentReport, FloaterState } from './floaterState';

export const DRAFT_STORAGE_KEY = 'quorix_flow_floater_draft';
export const DRAFT_WRITE_DELAY_MS = 300;

export interface FloaterDraft {
  userId: string;
  transcript: string;
  lastGeneratedTranscript: string;
  instructionHistory: string[];
  currentReport: CurrentReport | null;
  reportText: string;
  generatedText: string;
  editCount: number;
  regenerationCount: number;
  /** An edit was not saved to the service yet. */
  unsaved: boolean;
}

type DraftFields = Pick<
  FloaterState,
  'transcript' | 'lastGeneratedTranscript' | 'instructionHistory' | 'currentReport' | 'reportText' | 'generatedText' | 'editCount' | 'regenerationCount'
>;

export function draftOf(state: FloaterState, userId: string, unsaved: boolean): FloaterDraft | null {
  // A report still being generated has nothing stable to keep beyond the dictation.
  const report = state.currentReport && state.currentReport.report_id > 0 && !state.generating ? state.currentReport : null;
  if (state.transcript.trim() === '' && !report) return null;
  return {
    userId,
    transcript: state.transcript,
    lastGeneratedTranscript: state.lastGeneratedTranscript,
    instructionHistory: state.instructionHistory,
    currentReport: report,
    reportText: report ? state.reportText : '',
    generatedText: report ? state.generatedText : '',
    editCount: report ? state.editCount : 0,
    regenerationCount: report ? state.regenerationCount : 0,
    unsaved: report ? unsaved : false,
  };
}

export function writeDraft(draft: FloaterDraft | null, storage: Storage = localStorage): void {
  try {
    if (draft) storage.setItem(DRAFT_STORAGE_KEY, JSON.stringify(draft));
    else storage.removeItem(DRAFT_STORAGE_KEY);
  } catch (error) {
    console.warn('[draft] could not keep the panel draft:', error);
  }
}

const isString = (value: unknown): value is string => typeof value === 'string';

/** The stored draft of this user, or null (none, another user's, or unreadable). */
export function readDraft(userId: string, storage: Storage = localStorage): (DraftFields & { unsaved: boolean }) | null {
  let parsed: unknown;
  try {
    const raw = storage.getItem(DRAFT_STORAGE_KEY);
    if (!raw) return null;
    parsed = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!parsed || typeof parsed !== 'object') return null;
  const d = parsed as Partial<FloaterDraft>;
  if (d.userId !== userId || !isString(d.transcript)) return null;
  const report =
    d.currentReport && typeof d.currentReport === 'object' && typeof d.currentReport.report_id === 'number' && d.currentReport.report_id > 0
      ? d.currentReport
      : null;
  return {
    transcript: d.transcript,
    lastGeneratedTranscript: isString(d.lastGeneratedTranscript) ? d.lastGeneratedTranscript : '',
    instructionHistory: Array.isArray(d.instructionHistory) ? d.instructionHistory.filter(isString) : [],
    currentReport: report,
    reportText: report && isString(d.reportText) ? d.reportText : '',
    generatedText: report && isString(d.generatedText) ? d.generatedText : '',
    editCount: report && typeof d.editCount === 'number' ? d.editCount : 0,
    regenerationCount: report && typeof d.regenerationCount === 'number' ? d.regenerationCount : 0,
    unsaved: Boolean(report && d.unsaved),
  };
}
