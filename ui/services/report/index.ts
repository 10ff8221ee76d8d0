export { reportService } from './reportService';
export {
  DEFAULT_VERSION_LIMIT,
  GENERATION_PATH,
  REGENERATION_PATH,
  REPORTS_PATH,
  V3_REGENERATION_PATH,
} from './reportService';
export { ENDED_UNEXPECTEDLY, REQUEST_FAILED, SILENCE_LIMIT_MS, TIMED_OUT, WATCHDOG_TICK_MS } from './runStream';
export { STREAM_EVENT_TYPES, UNKNOWN_STREAM_ERROR, UNUSABLE_INTERRUPT, isTemplateSelection, needsFullRebuild } from './streamEvents';
export { TEMPLATE_SELECTION_INPUT } from './types';
export type {
  ChangeAnalysisData,
  DoneData,
  EventData,
  InterruptData,
  InterruptEventData,
  InterruptTemplate,
  ListReportsParams,
  MissingDetailsInterrupt,
  NodeOutput,
  ObservationLineData,
  ProseData,
  RegenerateResult,
  ReportChanges,
  SectionCompleteData,
  StepTemplate,
  StreamCallbacks,
  StreamEnding,
  TemplateSelectionInterrupt,
} from './types';
