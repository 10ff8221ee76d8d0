/**
 * The insights records as the screens read them. Every figure that the backend may not be able to
 * compute is `null` when missing; lists are empty when missing.
 */

/** Team-wide QC figures from the organisation's reporting platform. */
export interface PlatformKpis {
  qc_today: number | null;
  qc_week: number | null;
  qc_month: number | null;
  median_minutes_per_report: number | null;
  accept_rate_pct: number | null;
  active_users_last_hour: number | null;
  on_break_now: number | null;
}

export interface LeaderboardItem {
  facilitator_id: string | null;
  name: string | null;
  email: string | null;
  reports: number | null;
  median_minutes: number | null;
}

export interface HourlyItem {
  hour: string;
  count: number;
}

/** Figures of the QC reviews saved with this program. */
export interface QuorixKpis {
  quorix_today: number | null;
  quorix_week: number | null;
  quorix_month: number | null;
  quorix_total: number | null;
  critic_pass_pct: number | null;
  avg_iterations: number | null;
  active_users_week: number | null;
  lifetime_users: number | null;
}

export interface QuorixUser {
  email: string;
  name: string | null;
  reviews: number | null;
  reviews_week: number | null;
  avg_iterations: number | null;
  critic_pass_pct: number | null;
  top_change_type: string | null;
  last_used: string | null;
}

export interface AdoptionWeek {
  week: string;
  distinct_users: number;
  reviews: number;
}

export interface ChangeTypeCount {
  change_type: string;
  count: number;
}

export interface Heatmap {
  max_count: number;
  hours: number[];
  days: string[];
  /** Counts by day (rows, as `days`) and hour (columns, as `hours`). */
  grid: number[][];
}

export interface CriticFailureReason {
  reason: string;
  count: number;
  count_failed: number;
  sample: string | null;
}

export interface CriticFailures {
  window_days: number;
  reviews_failed: number;
  reviews_in_window: number;
  top_reasons: CriticFailureReason[];
}

export interface ImpactTeam {
  minutes_saved_per_report: number | null;
  baseline_median_minutes: number | null;
  quorix_assisted_median_minutes: number | null;
  matched_count: number | null;
  tier1_count: number | null;
  tier2_count: number | null;
  unmatched_count: number | null;
  matches_this_month: number | null;
  estimated_hours_saved_this_month: number | null;
  total_quorix_reviews: number | null;
}

export interface ImpactUser {
  name: string | null;
  email: string;
  quorix_reviews: number | null;
  bridged_count: number;
  tier1_count: number;
  tier2_count: number;
  baseline_median_min: number | null;
  after_median_min: number | null;
  delta_min: number | null;
  critic_pass_pct: number | null;
  last_used_quorix: string | null;
}

export interface SectionFidelity {
  n: number;
  avg_similarity_pct: number | null;
}

export interface UserFidelity {
  email: string;
  n_compared: number;
  avg_similarity_pct: number | null;
  pct_submitted_asis: number | null;
  by_section: Record<string, SectionFidelity>;
}

export interface Fidelity {
  n_compared: number;
  team: {
    avg_similarity_pct: number | null;
    pct_submitted_asis: number | null;
    verdict_breakdown: Record<string, number>;
    by_section: Record<string, SectionFidelity>;
  };
  per_user: UserFidelity[];
}

export type BridgeTier = 'tier1_patient_id' | 'tier2_time_window' | (string & {});

export interface UserReview {
  id: string;
  created_at: string | null;
  change_type: string | null;
  execution_path: string | null;
  iterations: number | null;
  rejected_sections: string[];
  critic_passed: boolean;
  escalated_to_full: boolean;
  patient_id: string | null;
  ch_report_id: string | null;
  bridge_tier: BridgeTier | null;
  source_chars: number | null;
  edit_chars: number | null;
}

export interface UserDetail {
  name: string | null;
  email: string | null;
  active_since: string | null;
  last_used: string | null;
  facilitator_id: string | null;
  summary: {
    total_reviews: number | null;
    reviews_week: number | null;
    critic_pass_pct: number | null;
    avg_iterations: number | null;
    top_change_type: string | null;
  };
  reviews: UserReview[];
}

export interface TrendWeek {
  week: string;
  median_minutes: number | null;
  n_reports: number;
}

export interface Trend {
  first_quorix_use: string | null;
  series: TrendWeek[];
}

export interface ReviewPatientInfo {
  age: number | null;
  gender: string | null;
  modality: string | null;
  study_name: string | null;
  history: string | null;
  organs: string[];
}

export interface ReviewBridge {
  ch_report_id: string | null;
  ch_order_id: string | null;
  patient_id_extracted: string | null;
  tier: BridgeTier | null;
}

export interface ReviewSection {
  name: string;
  body: string;
  changed: boolean;
}

export interface ReviewIteration {
  index: number | null;
  timestamp: string | null;
  change_type: string | null;
  execution_path: string | null;
  correction: string | null;
  rejected_section_names: string[];
}

export interface AuditEvent {
  action: string;
  created_at: string | null;
  payload: unknown;
}

export interface ReviewDetail {
  id: string;
  qc_user_email: string | null;
  created_at: string | null;
  change_type: string | null;
  execution_path: string | null;
  critic_passed: boolean;
  escalated_to_full: boolean;
  patient_info: ReviewPatientInfo;
  bridge: ReviewBridge | null;
  diagnosis_tags: string[];
  edit_dictation: string | null;
  /** Texts as given; anything else as it came (shown as JSON). */
  critic_issues: unknown[];
  edited_report: string;
  original_source_report: string;
  edited_sections: ReviewSection[];
  rejected_sections: string[];
  iterations: ReviewIteration[];
  audit_events: AuditEvent[];
}

export interface SectionComparison {
  similarity: number | null;
  quorix_chars: number | null;
  submitted_chars: number | null;
  char_diff: number | null;
}

export type Verdict = 'near_identical' | 'minor_edits' | 'moderate_edits' | 'heavy_edits' | 'rewritten' | (string & {});

export interface ReviewComparison {
  similarity_overall: number | null;
  verdict: Verdict | null;
  quorix_chars: number | null;
  submitted_chars: number | null;
  char_diff: number | null;
  ch_report_id: string | null;
  ch_order_id: string | null;
  by_section: Record<string, SectionComparison>;
  quorix_full_text: string;
  submitted_full_text: string;
}
