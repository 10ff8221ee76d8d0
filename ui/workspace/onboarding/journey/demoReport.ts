/** The sandbox's demonstration report, built from the sample case and the writing style. */
import type { AdviceStyle, ImpressionStyle, NormalsStyle } from './journeyRecord';
import { NEGATIVE_STATEMENTS, type SampleCase } from './sampleCases';

export const FLAG_LABEL = 'Obvious findings';
export const NEGATIVES_LABEL = 'Negatives';

export interface DemoFinding {
  /** Stable key for edits: "finding-<index>" or "negatives". */
  key: string;
  anatomy: string;
  text: string;
  flag?: { label: string; anatomy: string; text: string };
}

export interface DemoReport {
  history: string;
  protocol: string;
  findingsHeader: string;
  findings: DemoFinding[];
  impression: string;
  /** Null when there is no Advice section. */
  advice: string | null;
}

export interface StyleChoices {
  impression: ImpressionStyle;
  normals: NormalsStyle;
  advice: AdviceStyle;
}

/**
 * The report as first shown carries the self-check's flag on its second findings line. While the
 * style panel is open (`style` given) the report follows the choices instead: no flag, a closing
 * "Negatives" line, the chosen impression, and no advice when it is omitted.
 */
export function buildDemoReport(sample: SampleCase, impression: ImpressionStyle, style: StyleChoices | null): DemoReport {
  const findings: DemoFinding[] = sample.observations.map((observation, index) => ({
    key: `finding-${index}`,
    anatomy: observation.anatomy,
    text: observation.text,
  }));
  if (!style && findings.length > 1) {
    findings[1] = { ...findings[1], flag: { label: FLAG_LABEL, anatomy: sample.addedFinding.anatomy, text: sample.addedFinding.text } };
  }
  if (style) findings.push({ key: 'negatives', anatomy: NEGATIVES_LABEL, text: NEGATIVE_STATEMENTS[style.normals] });
  const flagged = findings.some((finding) => finding.flag);
  const advice = style?.advice === 'omit' ? '' : sample.advice;
  return {
    history: `${sample.patient}. ${sample.study}.`,
    protocol: `${sample.template.name} · ${sample.template.sub}. Standard reformats.`,
    findingsHeader: flagged ? 'Observations:' : 'Findings',
    findings,
    impression: sample.impression[style ? style.impression : impression],
    advice: advice.trim() === '' ? null : advice,
  };
}
