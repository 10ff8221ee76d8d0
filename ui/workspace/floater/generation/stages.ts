/** The generation pipeline's steps in order, and the progress label the panel shows for each. */

const STAGE_GROUPS: readonly (readonly string[])[] = [
  ['routing', 'stage_a', 'context'],
  ['extractor', 'select_template', 'hitl_template', 'template_gen', 'selector', 'macro_match'],
  ['report_shell', 'generator', 'pass1'],
  ['observations_done', 'pass2'],
  ['impression_advice', 'critic_mechanical', 'critic_semantic', 'controller'],
  ['output', 'validation', 'format_and_store'],
];

/** Index 0 is the label before any step has reported. */
const LABELS = [
  'Extracting details',
  'Reading dictation',
  'Selecting template',
  'Generating observations',
  'Generating impression',
  'Finalizing report',
  'Almost done',
];

export const SURGICAL_LABEL = 'Regenerating report';

const ORDER = new Map<string, number>(STAGE_GROUPS.flatMap((names, index) => names.map((name) => [name, index + 1])));

/** The step's place in the pipeline (1 to 6), or null for a step the panel does not track. */
export function stageOrder(stage: string): number | null {
  return ORDER.get(stage) ?? null;
}

/** The label under the progress dots. */
export function progressLabel(stage: string | null, surgical: boolean): string {
  if (surgical) return SURGICAL_LABEL;
  const order = stage === null ? 0 : (stageOrder(stage) ?? 0);
  return LABELS[order];
}

/**
 * The stage after `reached` has been reported: only a later step moves it on; unknown steps and
 * steps at or before the current one leave it as it is.
 */
export function advancedStage(current: string | null, reached: string): string | null {
  const next = stageOrder(reached);
  if (next === null) return current;
  const now = current === null ? 0 : (stageOrder(current) ?? 0);
  return next > now ? reached : current;
}
