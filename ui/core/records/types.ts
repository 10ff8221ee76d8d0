/** The backend's JSON records, field names exactly as on the wire. Ids are integers. */

export type Region = 'US' | 'EU' | 'IN';
export type Role = 'radiologist' | 'french' | 'admin' | 'qc_reviewer' | (string & {});

export interface ReportPrefs {
  impression?: 'concise' | 'standard' | 'descriptive';
  normals?: 'brief' | 'standard' | 'exhaustive';
  advice?: 'include' | 'omit';
}

export interface OnboardingPrefs {
  /** The chosen cases-per-day range, such as "10-20". */
  max_cases_per_day?: string | number | null;
  avg_minutes_per_report?: number | null;
  report_prefs?: ReportPrefs | null;
}

export interface BackendUser {
  firebase_uid: string;
  name: string;
  email: string;
  specialization?: string | null;
  region?: Region | null;
  role?: Role | null;
  preferences?: { report_detail_level?: string | null; onboarding?: OnboardingPrefs | null } | null;
  created_at?: string | null;
  last_login?: string | null;
}

/** The UI's user record, persisted with the session. */
export interface User {
  id: string;
  name: string;
  email: string;
  specialization: string;
  region?: Region;
  role: Role;
  reportDetailLevel: 'simple' | 'enhanced';
  reportPrefs?: ReportPrefs;
  createdAt: string;
  updatedAt: string;
}

export interface ReportVersion {
  version_id: number;
  version_number: number;
  version_label?: string | null;
  template_id?: number | null;
  restructure_report?: string | null;
  findings?: string | null;
  diagnosis_tags?: string[] | null;
  created_at: string;
  updated_at: string;
}

export interface Report {
  report_id: number;
  title?: string | null;
  transcript: string;
  age?: number | null;
  gender?: string | null;
  created_at: string;
  updated_at: string;
  latest_version: ReportVersion;
}

export interface Pagination {
  page: number;
  page_size: number;
  total: number;
  total_pages: number;
  has_next: boolean;
  has_prev: boolean;
}

export interface Study {
  id: number;
  study_name: string;
  modality: string;
}

export interface Template {
  id: number;
  user_id: string;
  name: string;
  study_fk: number;
  study?: Study | null;
  referring_physician_fk?: number | null;
  structure: unknown;
  description: string;
  protocol?: string | null;
  is_default: boolean;
  is_system_template: boolean;
  is_active: boolean;
  created_at: string;
  updated_at: string;
}

export interface TemplateListItem {
  id: number;
  name: string;
  study_fk: number;
  study_name: string | null;
  modality: string | null;
  is_default: boolean;
  is_system_template: boolean;
  created_at: string;
}

export interface MacroListItem {
  id: number;
  pathology: string;
  standard_description: string;
  is_active: boolean;
  study_count: number;
  created_at: string;
  updated_at: string;
}

export interface Macro {
  id: number;
  user_id: string;
  pathology: string;
  standard_description: string;
  is_system_macro: boolean;
  referring_physician_fk?: number | null;
  is_active: boolean;
  studies: Study[];
  created_at: string;
  updated_at: string;
}

export interface MacroWrite {
  pathology: string;
  standard_description: string;
  study_ids: number[] | null;
  referring_physician_fk?: number | null;
}

export interface MacroActivation {
  message: string;
  macro_id: number;
  is_active: boolean;
}

export interface StudyNote {
  study_fk: number;
  note: string;
}

export interface PhysicianListItem {
  id: number;
  name: string;
  sub_specialty?: string | null;
  general_notes?: string | null;
  study_note_count: number;
  updated_at: string;
}

export interface Physician {
  id: number;
  name: string;
  sub_specialty?: string | null;
  general_notes?: string | null;
  study_notes: StudyNote[];
  updated_at: string;
}

export interface PhysicianWrite {
  name: string;
  sub_specialty: string | null;
  general_notes: string | null;
  study_notes?: StudyNote[] | null;
}

export interface ReportsPage {
  reports: Report[];
  pagination: Pagination;
}
export interface VersionsPage {
  versions: ReportVersion[];
  total_versions?: number | null;
}
export interface TemplatesPage {
  templates: Template[];
  pagination: Pagination;
}
export interface MacrosPage {
  macros: MacroListItem[];
  pagination: Pagination;
}
export interface PhysiciansPage {
  physicians: PhysicianListItem[];
  pagination: Pagination;
}
export interface StudiesList {
  studies: Study[];
}

export interface DashboardStats {
  totalTemplates: number;
  totalMacros: number;
  totalReports: number;
  totalObviousFindings: number;
  recentReports: Report[];
  dailyReportCounts: number[];
  reportsThisWeek: number;
  reportsPrevWeek: number;
  /** Null when there is no previous week to compare with: show no change rather than 0. */
  weekOverWeekPct: number | null;
  modalityMix: Array<{ modality: string; count: number }>;
}

export interface ValidatorRequest {
  report_id: number;
  prefer_cached?: boolean;
}

export interface AgentOutput {
  agent_name: string;
  results: Array<Record<string, unknown>>;
}

export interface ValidatorAnswer {
  agent_outputs: AgentOutput[];
}

/** The backend's error body; the client reads only these two fields. */
export interface ErrorBody {
  message?: string;
  detail?: string;
}
