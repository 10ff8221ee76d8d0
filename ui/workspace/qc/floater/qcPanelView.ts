/** What the QC panel shows, worked out from the review: labels, placeholders, history, colours. */

interface ReviewView {
  status: string;
  originalSourceReport: string;
  sourceReport: string;
  iterations: readonly { correction: string }[];
  appliedCorrection: string;
  editedResult: { sections: readonly { name: string; body: string }[]; extras?: { change_type?: string | null; execution_path?: string | null } | null } | null;
}

/** The run being looked at: the committed runs plus the current result, if any. */
export function iterationNumber(review: Pick<ReviewView, 'iterations' | 'editedResult'>): number {
  return review.iterations.length + (review.editedResult ? 1 : 0);
}

export function isBusy(status: string): boolean {
  return status === 'editing' || status === 'saving';
}

/** The line under the report panel's title. */
export function reportSubLine(review: Pick<ReviewView, 'status' | 'editedResult'>): string {
  if (review.status === 'editing') return 'Editing report…';
  if (review.status === 'saving') return 'Saving version…';
  if (review.status === 'error') return 'QC edit failed';
  const extras = review.editedResult?.extras;
  return [extras?.change_type, extras?.execution_path].filter((part): part is string => Boolean(part)).join(' / ');
}

export interface HistoryEntry {
  label: string;
  text: string;
}

/** The first paste, every committed correction and the correction of the current result. */
export function historyEntries(review: ReviewView): HistoryEntry[] {
  const entries: HistoryEntry[] = [];
  if (review.originalSourceReport.trim() !== '') entries.push({ label: 'Original', text: review.originalSourceReport });
  review.iterations.forEach((iteration, index) => {
    entries.push({ label: `Edit ${index + 1}`, text: iteration.correction.trim() === '' ? '(no correction text)' : iteration.correction });
  });
  if (review.editedResult) {
    const text = review.appliedCorrection.trim() === '' ? '(no correction text)' : review.appliedCorrection;
    entries.push({ label: `Edit ${review.iterations.length + 1}`, text });
  }
  return entries;
}

export function expandedPlaceholder(recording: boolean, hasSource: boolean): string {
  if (recording) return 'Listening…';
  if (hasSource) return 'Dictate or type your corrections here…';
  return 'Paste the radiologist’s report first (clipboard icon above), then dictate or type your corrections here…';
}

export function footerPlaceholder(busy: boolean, recording: boolean, hasHistory: boolean): string {
  if (busy) return 'Generating…';
  if (recording) return 'Listening…';
  if (hasHistory) return 'Type or dictate the next correction, then click Regenerate…';
  return 'Type or dictate another correction to regenerate…';
}

/** The whole edited report as headed sections, as the report panel's copy button writes it. */
export function headedReportText(sections: readonly { name: string; body: string }[]): string {
  return sections.map((section) => `${section.name}:\n${section.body}`).join('\n\n');
}

/** Heights of the pill's bars while recording: a fixed shape, not a level meter. */
export const PILL_BAR_HEIGHTS = [6, 12, 9, 16, 11, 14, 8, 10];

const STRIP_FROM = [231, 76, 60];
const STRIP_TO = [74, 144, 226];

/** Colours of the strip's bars, each channel running linearly from red to blue. */
export function stripColors(count = 12): string[] {
  return Array.from({ length: count }, (_, i) => {
    const t = count > 1 ? i / (count - 1) : 0;
    const [r, g, b] = STRIP_FROM.map((from, c) => Math.round(from + (STRIP_TO[c] - from) * t));
    return `rgb(${r}, ${g}, ${b})`;
  });
}
