export { validatorService, createValidatorService, VALIDATE_PATH } from './validatorService';
export type { ValidatorClient, ValidatorService } from './validatorService';
export {
  buildValidationFindings,
  cardLayout,
  findingHeading,
  toCardMarkdown,
} from './findings';
export type { CardLayout, ClashData, ValidationFinding } from './findings';
export {
  buildValidationFlags,
  isPanelHeaderLine,
  normalizeForMatch,
  placeFlags,
  sentenceMatchesLine,
} from './flags';
export type { LineFlags, ValidationFlag } from './flags';
export { flagAgentStyle, mainAgentStyle, mostSevereColor } from './agents';
export type { AgentStyle, FlagColor } from './agents';
export { FEEDBACK_TEXT, knownReportId, recordFindingFeedback } from './feedback';
export type { FindingFeedback } from './feedback';
export { useValidationFeedbackStore } from './useValidationFeedbackStore';
export type { ValidationFeedbackState } from './useValidationFeedbackStore';
