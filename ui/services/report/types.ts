/**
 * What the report pipeline's event streams carry and what callers hand to a streaming operation.
 * Field names are the backend's.
 */

/** An event's data object as the server sent it, after the fields the UI reads were checked. */
export type EventData = Record<string, unknown>;

/** A template as a pipeline step reports it; every field is optional on the wire. */
export interface StepTemplate {
  id?: number;
  name?: string;
  selector_confidence?: number;
  mod_study_name?: string;
  [key: string]: unknown;
}

/**
 * The output of a pipeline step ("node_complete"). The fields callers read are typed; one that
 * arrived with the wrong type is left out rather than passed on.
 */
export interface NodeOutput {
  /** "extractor": `age` 0 means not found, `gender` "*" means not found. */
  patient_metadata?: { age?: number; gender?: string; [key: string]: unknown };
  /** "extractor", "select_template", "hitl_template", "template_gen". */
  template?: StepTemplate;
  /** "format_and_store": the complete stored report text. */
  restructure_report?: string;
  [key: string]: unknown;
}

export interface ProseData extends EventData {
  prose: string;
}

export interface ObservationLineData extends EventData {
  content: string;
}

export interface ChangeAnalysisData extends EventData {
  /** "full_rebuild" or "clean_report" rebuild the whole report; anything else edits sections. */
  execution_path: string;
  affected_sections: string[];
}

export interface SectionCompleteData extends EventData {
  section: string;
  content: string;
}

/** One template offered by the template question. */
export interface InterruptTemplate {
  id: number;
  name: string;
  [key: string]: unknown;
}

export const TEMPLATE_SELECTION_INPUT = 'template_selection_input';

/** The pipeline could not pick a template with enough confidence and asks the user. */
export interface TemplateSelectionInterrupt {
  type: typeof TEMPLATE_SELECTION_INPUT;
  filtered_templates: InterruptTemplate[];
  study_name: string;
  message: string;
  /** 0 to 1. */
  selector_confidence: number;
  selector_reasoning: string;
  [key: string]: unknown;
}

/** The age, gender or study was not found in the dictation. */
export interface MissingDetailsInterrupt {
  type: string;
  missing_fields: string[];
  current_transcript: string;
  [key: string]: unknown;
}

export type InterruptData = TemplateSelectionInterrupt | MissingDetailsInterrupt;

export interface InterruptEventData extends EventData {
  report_id: number;
  interrupt_data: InterruptData;
}

export interface DoneData extends EventData {
  /** Present when the server named the stored report. */
  report_id?: number;
}

/**
 * The functions a caller hands to every streaming operation. Each may be asynchronous; a
 * callback that throws or rejects is logged and the stream goes on.
 */
export interface StreamCallbacks {
  onReportId: (reportId: number) => void;
  onNodeComplete: (node: string, data: NodeOutput) => void;
  onToken?: (node: string, content: string) => void;
  onObservationLine?: (data: ObservationLineData) => void;
  onReportShell?: (data: ProseData) => void;
  onObservationsDone?: (data: ProseData) => void;
  onImpressionAdvice?: (data: ProseData) => void;
  onChangeAnalysis?: (data: ChangeAnalysisData) => void;
  onSectionComplete?: (data: SectionCompleteData) => void;
  onFullRebuildRedirect?: () => void;
  onInterrupt: (data: InterruptEventData) => void;
  onDone: (data: DoneData) => void;
  onError: (message: string) => void;
}

/**
 * How a stream ended. Every stream ends exactly once: by the server's "done", "interrupt" or
 * "error", by four minutes of silence, or by the request ending without any of those. A failed
 * request is the one ending that rejects instead.
 */
export type StreamEnding = 'done' | 'interrupt' | 'error' | 'timeout' | 'ended';

/** The answer of the one-request regeneration. */
export interface RegenerateResult {
  restructure_report: string;
  [key: string]: unknown;
}

/** The report text sent to `updateReport` and `createNewVersion`. */
export interface ReportChanges {
  restructure_report?: string;
  [key: string]: unknown;
}

export interface ListReportsParams {
  page?: number;
  page_size?: number;
}
