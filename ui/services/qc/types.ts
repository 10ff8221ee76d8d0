/**
 * The records of QC review as the backend exchanges them. Field names are the backend's.
 */

export const QC_GENDERS = ['M', 'F', 'Other'] as const;
export type QcGender = (typeof QC_GENDERS)[number];

export const QC_MODALITIES = ['CT', 'MRI', 'XRAY', 'USG', 'NM', 'MAMMO', 'DEXA', 'Other'] as const;
export type QcModality = (typeof QC_MODALITIES)[number];

/** Sent with every edit and save. */
export interface QcPatientInfo {
  /** 0 to 150. */
  age?: number;
  gender?: QcGender;
  modality?: QcModality;
  study_name?: string;
  /** "" when empty. */
  history: string;
  /** Always empty. */
  organs: string[];
}

export interface QcParsedSection {
  name: string;
  body?: string;
}

/** The section structure the backend detects in a pasted report. */
export interface QcParseResult {
  sections: QcParsedSection[];
}

/** How the backend reads the correction, sent before any section is edited. */
export interface QcChangeAnalysis {
  change_type: string;
  execution_path: string;
  affected_sections: string[];
  reasoning?: string;
}

export interface QcSection {
  name: string;
  body: string;
  changed: boolean;
}

export interface QcEditExtras {
  change_type: string | null;
  execution_path: string | null;
  reason: string | null;
}

/** The result of one edit run (the data of the stream's "done"). */
export interface QcEditResult {
  request_id: string;
  sections: QcSection[];
  extras: QcEditExtras;
  critic_passed: boolean;
  critic_issues: string[];
  escalated_to_full: boolean;
  diagnosis_tags?: string[] | null;
}

/** One committed edit run of a review. */
export interface QcIteration {
  /** 1-based. */
  index: number;
  correction: string;
  request_id: string | null;
  change_type: string | null;
  execution_path: string | null;
  committed_sections: QcSection[];
  rejected_section_names: string[];
  /** ISO 8601. */
  timestamp: string;
}

export interface QcSaveRequest {
  request_id: string | null;
  patient_info: QcPatientInfo;
  /** The working source of the last run. */
  source_report: string;
  /** The first paste. */
  original_source_report: string;
  /** The last applied correction. */
  edit_dictation: string;
  /** The committed text. */
  edited_report: string;
  edited_sections: QcSection[];
  rejected_sections: string[];
  /** Every run, the last one included. */
  iterations: QcIteration[];
  diagnosis_tags: string[] | null;
  change_type: string | null;
  execution_path: string | null;
  critic_passed: boolean;
  critic_issues: string[];
  escalated_to_full: boolean;
}

export interface QcHistoryPatient {
  age: number | null;
  gender: string | null;
  modality: string | null;
  study_name: string | null;
}

export interface QcHistoryItem {
  id: string;
  created_at: string;
  patient_info: QcHistoryPatient;
  change_type: string | null;
  execution_path: string | null;
  critic_passed: boolean;
  rejected_count: number;
}

export interface QcHistoryPage {
  items: QcHistoryItem[];
  total: number;
}

export interface QcStats {
  total: number;
  this_week: number;
  passed: number;
  /** Change type name to count. */
  by_change_type: Record<string, number>;
}

/** What a caller hands to the edit stream. Each handler that throws is logged; the stream goes on. */
export interface QcEditStreamHandlers {
  onRequestId(id: string): void;
  onChangeAnalysis(analysis: QcChangeAnalysis): void;
  onSectionComplete(name: string): void;
  onDone(result: QcEditResult): void;
  onError(message: string): void;
}

export interface QcEditRequest {
  patient_info: QcPatientInfo;
  source_report: string;
  correction: string;
}
