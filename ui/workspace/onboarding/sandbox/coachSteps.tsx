/** The six steps of the guided walkthrough over the demonstration report. */
import type { ReactNode } from 'react';
import type { ReportTab } from './DemoReportPanel';

export interface CoachStep {
  tab: ReportTab;
  /** The `data-coach` name of the element the step rings. */
  target: string;
  /** Where the bubble sits: under (or over) the target, or to its left. */
  side: 'below' | 'left';
  body: ReactNode;
}

export function coachSteps(key: string): CoachStep[] {
  return [
    { tab: 'report', target: 'chip', side: 'below', body: <>Switch <b>templates</b> from the chip — the report re-fits instantly.</> },
    {
      tab: 'report',
      target: 'impression',
      side: 'below',
      body: (
        <>
          The <b>impression</b> is synthesized from your findings — not copied from the template. The impression and the entire report are <b>manually editable</b> — just click in and type.
        </>
      ),
    },
    { tab: 'report', target: 'flag', side: 'below', body: <>Quorix <b>self-checks</b> your dictation and flags anything worth a second look.</> },
    { tab: 'dictation', target: 'dictation', side: 'below', body: <>Your spoken words live in the <b>Dictation</b> tab — always one click away.</> },
    { tab: 'report', target: 'dictate-more', side: 'left', body: <>Add more any time with <b>Dictate more</b> — double-tap {key} and keep talking.</> },
    { tab: 'report', target: 'copy', side: 'below', body: <>Tap <b>Copy</b> on the pill to take the signed-ready report.</> },
  ];
}
