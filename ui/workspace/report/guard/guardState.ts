/**
 * What the radiologist decided about the guard's findings: the ones accepted "as intended", and
 * the findings a copy already went ahead with ("Copy anyway"), by report. It lives in memory:
 * a finding that comes back after a restart is shown again.
 */
import { create } from 'zustand';
import type { ConfirmOptions } from '../../../core/app/DialogProvider';
import type { GuardFinding } from './meaningGuard';

interface GuardDecisions {
  /** Accepted finding ids by report key. */
  accepted: Record<string, string[]>;
  /** By report key: the open finding ids a copy went ahead with, joined. */
  copiedWith: Record<string, string>;
  accept(reportKey: string, id: string): void;
  allowCopy(reportKey: string, findings: readonly GuardFinding[]): void;
  forget(reportKey: string): void;
}

export const useGuardDecisions = create<GuardDecisions>()((set) => ({
  accepted: {},
  copiedWith: {},
  accept: (reportKey, id) =>
    set((s) => {
      const list = s.accepted[reportKey] ?? [];
      return list.includes(id) ? s : { accepted: { ...s.accepted, [reportKey]: [...list, id] } };
    }),
  allowCopy: (reportKey, findings) => set((s) => ({ copiedWith: { ...s.copiedWith, [reportKey]: idsOf(findings) } })),
  forget: (reportKey) =>
    set((s) => {
      const accepted = { ...s.accepted };
      const copiedWith = { ...s.copiedWith };
      delete accepted[reportKey];
      delete copiedWith[reportKey];
      return { accepted, copiedWith };
    }),
}));

const idsOf = (findings: readonly GuardFinding[]) => findings.map((f) => f.id).sort().join(',');

/** The findings not accepted as intended. */
export function openFindings(findings: readonly GuardFinding[], accepted: readonly string[] | undefined): GuardFinding[] {
  if (!accepted || accepted.length === 0) return [...findings];
  const set = new Set(accepted);
  return findings.filter((f) => !set.has(f.id));
}

/** The key decisions are kept under: the report id, or the panel's report before it has one. */
export function reportKeyOf(reportId: number | null | undefined): string {
  return reportId ? `report-${reportId}` : 'unsaved';
}

/** The copy question's title. */
export function copyQuestion(count: number): string {
  return `This report may differ from your dictation in ${count} ${count === 1 ? 'place' : 'places'}`;
}

/** The copy question with its two answers: "Copy anyway" confirms, "Review" goes back to the report. */
export function copyQuestionOptions(count: number): ConfirmOptions {
  return {
    title: copyQuestion(count),
    message: 'The marked lines may not say what you dictated. Review them, or copy the report as it is.',
    confirmText: 'Copy anyway',
    cancelText: 'Review',
    variant: 'warning',
  };
}

export type CopyChoice = 'review' | 'copy_anyway';

export interface CopyGate {
  /** Asks the copy question; true for "Copy anyway". */
  ask(count: number): Promise<boolean>;
  /** Records the choice as a usage event. */
  record(choice: CopyChoice, findings: readonly GuardFinding[]): void;
}

/**
 * Whether a copy may go ahead. With open findings it asks once: after "Copy anyway" the same
 * findings do not ask again; a new or changed finding does.
 */
export async function mayCopy(reportKey: string, open: readonly GuardFinding[], gate: CopyGate): Promise<boolean> {
  if (open.length === 0) return true;
  if (useGuardDecisions.getState().copiedWith[reportKey] === idsOf(open)) return true;
  const go = await gate.ask(open.length);
  gate.record(go ? 'copy_anyway' : 'review', open);
  if (go) useGuardDecisions.getState().allowCopy(reportKey, open);
  return go;
}

/** The usage event of a copy question's answer. */
export function guardChoicePayload(choice: CopyChoice, findings: readonly GuardFinding[], reportId: number | null | undefined, studyType?: string | null) {
  const kinds: Record<string, number> = {};
  for (const f of findings) kinds[f.kind] = (kinds[f.kind] ?? 0) + 1;
  return { report_id: reportId ?? undefined, study_type: studyType ?? undefined, choice, findings: findings.length, kinds };
}
