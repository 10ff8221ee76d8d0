/**
 * The guard for one report on screen: its open findings (those not accepted as intended), kept
 * up to date as the dictation and the report change, and nothing when the guard is off.
 */
import { useEffect, useMemo, useState } from 'react';
import { useSafeCopyStore } from '../../../services/safeCopy';
import { openFindings, useGuardDecisions } from './guardState';
import { findMeaningChanges, type GuardFinding } from './meaningGuard';
import { loadTemplateText } from './templateText';

export interface MeaningGuardInput {
  dictation: string;
  report: string;
  templateId: number | null | undefined;
  reportKey: string;
  /** False while the report on screen is not the one to check (an older version, a stream). */
  active: boolean;
}

export interface MeaningGuard {
  enabled: boolean;
  /** The findings not accepted as intended. */
  open: GuardFinding[];
  accept(id: string): void;
}

const NONE: GuardFinding[] = [];

export function useMeaningGuard({ dictation, report, templateId, reportKey, active }: MeaningGuardInput): MeaningGuard {
  const enabled = useSafeCopyStore((s) => s.settings.meaningGuard);
  const loaded = useSafeCopyStore((s) => s.loaded);
  useEffect(() => {
    if (!loaded) void useSafeCopyStore.getState().load();
  }, [loaded]);

  const [templateText, setTemplateText] = useState('');
  useEffect(() => {
    let live = true;
    void loadTemplateText(templateId).then((text) => {
      if (live) setTemplateText(text);
    });
    return () => {
      live = false;
    };
  }, [templateId]);

  const checking = enabled && active && report.trim() !== '';
  const findings = useMemo(
    () => (checking ? findMeaningChanges({ dictation, report, templateText }) : NONE),
    [checking, dictation, report, templateText],
  );
  const accepted = useGuardDecisions((s) => s.accepted[reportKey]);
  const open = useMemo(() => openFindings(findings, accepted), [findings, accepted]);
  return { enabled, open, accept: (id) => useGuardDecisions.getState().accept(reportKey, id) };
}
