/** The journey's state for the page: the stored record, changed and rewritten step by step. */
import { useCallback, useState } from 'react';
import { nextScreen, readJourney, writeJourney, type JourneyCtx, type JourneyRecord } from './journey/journeyRecord';
import { FALLBACK_REPORT_TIME } from './journey/personalBest';
import { sampleCaseFor, type SampleCase } from './journey/sampleCases';

/** What every screen is given: the answers, the sample case and the personal best. */
export interface ScreenCtx extends Omit<JourneyCtx, 'reportTime'> {
  sample: SampleCase;
  reportTime: number;
}

export interface ScreenProps {
  ctx: ScreenCtx;
  update(patch: Partial<JourneyCtx>): void;
  next(): void;
}

export function screenCtx(ctx: JourneyCtx): ScreenCtx {
  return { ...ctx, sample: sampleCaseFor(ctx.spec), reportTime: ctx.reportTime ?? FALLBACK_REPORT_TIME };
}

export function useJourney() {
  const [record, setRecord] = useState<JourneyRecord>(readJourney);

  const change = useCallback((apply: (current: JourneyRecord) => JourneyRecord) => {
    setRecord((current) => {
      const changed = apply(current);
      if (changed !== current) writeJourney(changed);
      return changed;
    });
  }, []);

  const update = useCallback(
    (patch: Partial<JourneyCtx>) =>
      change((current) => {
        const same = (Object.keys(patch) as (keyof JourneyCtx)[]).every((key) => Object.is(current.ctx[key], patch[key]));
        return same ? current : { ...current, ctx: { ...current.ctx, ...patch } };
      }),
    [change],
  );
  const next = useCallback(() => change((current) => ({ ...current, screen: nextScreen(current.screen) })), [change]);

  return { record, update, next };
}
