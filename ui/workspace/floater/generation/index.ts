export { createFloaterGeneration, POST_GENERATION_SAVE_MS } from './floaterGeneration';
export { progressLabel, stageOrder } from './stages';
export { REVEAL_STEP_MS } from './phasedReveal';
export { DIFFERENCE_DISPLAY_MS, instructionFrom } from './regeneration';
export type {
  FloaterGeneration,
  FloaterGenerationDeps,
  SectionRegeneration,
  SectionRegenerationResult,
  SectionRegenerationView,
} from './types';
