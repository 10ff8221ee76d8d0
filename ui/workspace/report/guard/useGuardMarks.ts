/**
 * The guard in the main window's report view: the marks on the editor's blocks, the findings
 * without a line, and the question before a copy.
 */
import { createElement, useCallback, useLayoutEffect, useMemo, useRef } from 'react';
import type { ConfirmOptions } from '../../../core/app/DialogProvider';
import type { EventTracker } from '../../../core/events/eventTracker';
import { usePaintedValue } from '../../floater/useAfterPaint';
import type { DecorateBlock } from '../ReportEditor';
import { GuardLineAside } from './GuardLineAside';
import { lineKey } from './guardLabels';
import { copyQuestionOptions, guardChoicePayload, mayCopy, openFindings, reportKeyOf, useGuardDecisions } from './guardState';
import { findMeaningChanges, type GuardFinding } from './meaningGuard';
import { loadTemplateText } from './templateText';
import { useMeaningGuard } from './useMeaningGuard';

export interface GuardMarksInput {
  dictation: string;
  report: string;
  templateId: number | null;
  reportId: number;
  active: boolean;
}

export interface GuardMarks {
  decorateBlock: DecorateBlock | undefined;
  /** Open findings that belong to no line. */
  unplaced: GuardFinding[];
  accept(id: string): void;
  /** Asks before a copy when the report has open findings; true when the copy may go ahead. */
  allowsCopy(enabled: boolean, confirm: (options: ConfirmOptions) => Promise<boolean>, tracker: Pick<EventTracker, 'enqueueRaw'>): Promise<boolean>;
}

export function useGuardMarks(input: GuardMarksInput): GuardMarks {
  const reportKey = reportKeyOf(input.reportId);
  // The report is read again once the page has drawn the text that changed (a key, a swapped
  // version, a report just opened): reading a long report takes longer than a frame, and the
  // marks may follow a frame later. A report just opened is drawn before it is read at all.
  const report = usePaintedValue(input.report, '');
  const guard = useMeaningGuard({ ...input, report, reportKey });
  const latest = useRef(input);
  const { accept } = guard;
  const acceptRef = useRef(accept);
  useLayoutEffect(() => {
    latest.current = input;
    acceptRef.current = accept;
  });

  const byLine = useMemo(() => {
    const lines = report.split('\n');
    const map = new Map<string, GuardFinding[]>();
    for (const finding of guard.open) {
      if (finding.line === null) continue;
      const key = lineKey(lines[finding.line] ?? '');
      if (key === '') continue;
      map.set(key, [...(map.get(key) ?? []), finding]);
    }
    return map;
  }, [guard.open, report]);

  const decorateBlock = useMemo<DecorateBlock | undefined>(() => {
    if (byLine.size === 0) return undefined;
    // A paragraph of the editor may hold several report lines (a soft line break between them).
    return (blockText) => {
      const findings = blockText.split('\n').flatMap((line) => byLine.get(lineKey(line)) ?? []);
      if (findings.length === 0) return null;
      return {
        className: 'report-guard-block',
        aside: createElement(GuardLineAside, { findings, onAccept: (id: string) => acceptRef.current(id) }),
        // A finding's id stands for its phrases, so the ids name what the aside shows.
        key: findings.map((finding) => finding.id).join(' '),
      };
    };
  }, [byLine]);

  const unplaced = useMemo(() => guard.open.filter((f) => f.line === null), [guard.open]);

  const allowsCopy = useCallback<GuardMarks['allowsCopy']>(
    async (enabled, confirm, tracker) => {
      const now = latest.current;
      if (!enabled || !now.active) return true;
      const templateText = await loadTemplateText(now.templateId);
      const findings = findMeaningChanges({ dictation: now.dictation, report: now.report, templateText });
      const open = openFindings(findings, useGuardDecisions.getState().accepted[reportKey]);
      return mayCopy(reportKey, open, {
        ask: (count) => confirm(copyQuestionOptions(count)),
        record: (choice, shown) => tracker.enqueueRaw('meaning_guard_choice', 'session', guardChoicePayload(choice, shown, now.reportId)),
      });
    },
    [reportKey],
  );

  return { decorateBlock, unplaced, accept, allowsCopy };
}
