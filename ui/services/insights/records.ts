/**
 * Reading the insights answers. An answer that is not an object, or a list reply without its
 * `items`, is refused with a `NetworkError`. Figures are read leniently: a figure the backend
 * could not compute (null, absent, or not a finite number) reads as null and is shown as missing,
 * never as 0.
 */
import { expectList, expectObject, isObject, type JsonObject } from '../shared/responses';
import type {
  AdoptionWeek,
  AuditEvent,
  ChangeTypeCount,
  CriticFailures,
  Fidelity,
  Heatmap,
  HourlyItem,
  ImpactTeam,
  ImpactUser,
  LeaderboardItem,
  PlatformKpis,
  QuorixKpis,
  QuorixUser,
  ReviewBridge,
  ReviewComparison,
  ReviewDetail,
  ReviewIteration,
  ReviewSection,
  SectionComparison,
  SectionFidelity,
  Trend,
  UserDetail,
  UserFidelity,
  UserReview,
} from './types';

/** A finite number, else null. */
export function num(record: JsonObject, key: string): number | null {
  const value = record[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** A count: a finite number, else 0 (for counts that are always known, such as tallies of a list). */
function count(record: JsonObject, key: string): number {
  return num(record, key) ?? 0;
}

/** A non-empty text, else null. */
export function text(record: JsonObject, key: string): string | null {
  const value = record[key];
  return typeof value === 'string' && value !== '' ? value : null;
}

/** An identifier that may arrive as text or as a number. */
function ident(record: JsonObject, key: string): string | null {
  const value = record[key];
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return text(record, key);
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

const objectOr = (value: unknown): JsonObject => (isObject(value) ? value : {});

/** The rows of a list reply; rows that are not objects are refused. */
function items<T>(value: unknown, what: string, read: (row: JsonObject) => T): T[] {
  const record = expectObject(value, what);
  return expectList(record, 'items', what).map((row) => read(expectObject(row, `${what} row`)));
}

export function readPlatformKpis(value: unknown): PlatformKpis {
  const r = expectObject(value, 'platform KPIs');
  return {
    qc_today: num(r, 'qc_today'),
    qc_week: num(r, 'qc_week'),
    qc_month: num(r, 'qc_month'),
    median_minutes_per_report: num(r, 'median_minutes_per_report'),
    accept_rate_pct: num(r, 'accept_rate_pct'),
    active_users_last_hour: num(r, 'active_users_last_hour'),
    on_break_now: num(r, 'on_break_now'),
  };
}

export function readLeaderboard(value: unknown): LeaderboardItem[] {
  return items(value, 'leaderboard', (r) => ({
    facilitator_id: ident(r, 'facilitator_id'),
    name: text(r, 'name'),
    email: text(r, 'email'),
    reports: num(r, 'reports'),
    median_minutes: num(r, 'median_minutes'),
  }));
}

export function readHourly(value: unknown): HourlyItem[] {
  return items(value, 'hourly counts', (r) => ({ hour: text(r, 'hour') ?? '', count: count(r, 'count') }));
}

export function readQuorixKpis(value: unknown): QuorixKpis {
  const r = expectObject(value, 'Quorix KPIs');
  return {
    quorix_today: num(r, 'quorix_today'),
    quorix_week: num(r, 'quorix_week'),
    quorix_month: num(r, 'quorix_month'),
    quorix_total: num(r, 'quorix_total'),
    critic_pass_pct: num(r, 'critic_pass_pct'),
    avg_iterations: num(r, 'avg_iterations'),
    active_users_week: num(r, 'active_users_week'),
    lifetime_users: num(r, 'lifetime_users'),
  };
}

export function readQuorixUsers(value: unknown): QuorixUser[] {
  return items(value, 'Quorix users', (r) => ({
    email: text(r, 'email') ?? '',
    name: text(r, 'name'),
    reviews: num(r, 'reviews'),
    reviews_week: num(r, 'reviews_week'),
    avg_iterations: num(r, 'avg_iterations'),
    critic_pass_pct: num(r, 'critic_pass_pct'),
    top_change_type: text(r, 'top_change_type'),
    last_used: text(r, 'last_used'),
  }));
}

export function readAdoption(value: unknown): AdoptionWeek[] {
  return items(value, 'adoption', (r) => ({ week: text(r, 'week') ?? '', distinct_users: count(r, 'distinct_users'), reviews: count(r, 'reviews') }));
}

export function readChangeTypes(value: unknown): ChangeTypeCount[] {
  return items(value, 'change types', (r) => ({ change_type: text(r, 'change_type') ?? 'unknown', count: count(r, 'count') }));
}

export function readHeatmap(value: unknown): Heatmap {
  const r = expectObject(value, 'heatmap');
  const hours = Array.isArray(r.hours) ? r.hours.filter((h): h is number => typeof h === 'number' && Number.isInteger(h)) : [];
  const days = texts(r.days);
  const rows = Array.isArray(r.grid) ? r.grid : [];
  // The grid is cut or padded to the day and hour labels, so every drawn cell has a count.
  const grid = days.map((_, d) => {
    const row: unknown[] = Array.isArray(rows[d]) ? (rows[d] as unknown[]) : [];
    return hours.map((_, h) => (typeof row[h] === 'number' && Number.isFinite(row[h]) && (row[h] as number) > 0 ? (row[h] as number) : 0));
  });
  return { max_count: Math.max(0, num(r, 'max_count') ?? 0), hours, days, grid };
}

export function readCriticFailures(value: unknown): CriticFailures {
  const r = expectObject(value, 'critic failures');
  const reasons = Array.isArray(r.top_reasons) ? r.top_reasons.filter(isObject) : [];
  return {
    window_days: count(r, 'window_days'),
    reviews_failed: count(r, 'reviews_failed'),
    reviews_in_window: count(r, 'reviews_in_window'),
    top_reasons: reasons.map((reason) => ({
      reason: text(reason, 'reason') ?? '',
      count: count(reason, 'count'),
      count_failed: count(reason, 'count_failed'),
      sample: text(reason, 'sample'),
    })),
  };
}

export function readImpactTeam(value: unknown): ImpactTeam {
  const r = expectObject(value, 'impact figures');
  return {
    minutes_saved_per_report: num(r, 'minutes_saved_per_report'),
    baseline_median_minutes: num(r, 'baseline_median_minutes'),
    quorix_assisted_median_minutes: num(r, 'quorix_assisted_median_minutes'),
    matched_count: num(r, 'matched_count'),
    tier1_count: num(r, 'tier1_count'),
    tier2_count: num(r, 'tier2_count'),
    unmatched_count: num(r, 'unmatched_count'),
    matches_this_month: num(r, 'matches_this_month'),
    estimated_hours_saved_this_month: num(r, 'estimated_hours_saved_this_month'),
    total_quorix_reviews: num(r, 'total_quorix_reviews'),
  };
}

export function readImpactPerUser(value: unknown): ImpactUser[] {
  return items(value, 'per-user impact', (r) => ({
    name: text(r, 'name'),
    email: text(r, 'email') ?? '',
    quorix_reviews: num(r, 'quorix_reviews'),
    bridged_count: count(r, 'bridged_count'),
    tier1_count: count(r, 'tier1_count'),
    tier2_count: count(r, 'tier2_count'),
    baseline_median_min: num(r, 'baseline_median_min'),
    after_median_min: num(r, 'after_median_min'),
    delta_min: num(r, 'delta_min'),
    critic_pass_pct: num(r, 'critic_pass_pct'),
    last_used_quorix: text(r, 'last_used_quorix'),
  }));
}

function readSectionFidelity(value: unknown): Record<string, SectionFidelity> {
  const out: Record<string, SectionFidelity> = {};
  for (const [name, entry] of Object.entries(objectOr(value))) {
    if (!isObject(entry)) continue;
    out[name] = { n: count(entry, 'n'), avg_similarity_pct: num(entry, 'avg_similarity_pct') };
  }
  return out;
}

function readUserFidelity(r: JsonObject): UserFidelity {
  return {
    email: text(r, 'email') ?? '',
    n_compared: count(r, 'n_compared'),
    avg_similarity_pct: num(r, 'avg_similarity_pct'),
    pct_submitted_asis: num(r, 'pct_submitted_asis'),
    by_section: readSectionFidelity(r.by_section),
  };
}

export function readFidelity(value: unknown): Fidelity {
  const r = expectObject(value, 'fidelity');
  const team = objectOr(r.team);
  const breakdown: Record<string, number> = {};
  for (const [verdict, n] of Object.entries(objectOr(team.verdict_breakdown))) {
    if (typeof n === 'number' && Number.isFinite(n)) breakdown[verdict] = n;
  }
  return {
    n_compared: count(r, 'n_compared'),
    team: {
      avg_similarity_pct: num(team, 'avg_similarity_pct'),
      pct_submitted_asis: num(team, 'pct_submitted_asis'),
      verdict_breakdown: breakdown,
      by_section: readSectionFidelity(team.by_section),
    },
    per_user: (Array.isArray(r.per_user) ? r.per_user.filter(isObject) : []).map(readUserFidelity),
  };
}

function readUserReview(r: JsonObject): UserReview {
  return {
    id: ident(r, 'id') ?? '',
    created_at: text(r, 'created_at'),
    change_type: text(r, 'change_type'),
    execution_path: text(r, 'execution_path'),
    iterations: num(r, 'iterations'),
    rejected_sections: texts(r.rejected_sections),
    critic_passed: r.critic_passed === true,
    escalated_to_full: r.escalated_to_full === true,
    patient_id: ident(r, 'patient_id'),
    ch_report_id: ident(r, 'ch_report_id'),
    bridge_tier: text(r, 'bridge_tier'),
    source_chars: num(r, 'source_chars'),
    edit_chars: num(r, 'edit_chars'),
  };
}

export function readUserDetail(value: unknown): UserDetail {
  const r = expectObject(value, 'user detail');
  const summary = objectOr(r.summary);
  return {
    name: text(r, 'name'),
    email: text(r, 'email'),
    active_since: text(r, 'active_since'),
    last_used: text(r, 'last_used'),
    facilitator_id: ident(r, 'facilitator_id'),
    summary: {
      total_reviews: num(summary, 'total_reviews'),
      reviews_week: num(summary, 'reviews_week'),
      critic_pass_pct: num(summary, 'critic_pass_pct'),
      avg_iterations: num(summary, 'avg_iterations'),
      top_change_type: text(summary, 'top_change_type'),
    },
    reviews: expectList(r, 'reviews', 'user detail').map((row) => readUserReview(expectObject(row, 'user review'))),
  };
}

export function readTrend(value: unknown): Trend {
  const r = expectObject(value, 'trend');
  const series = Array.isArray(r.series) ? r.series.filter(isObject) : [];
  return {
    first_quorix_use: text(r, 'first_quorix_use'),
    series: series.map((week) => ({ week: text(week, 'week') ?? '', median_minutes: num(week, 'median_minutes'), n_reports: count(week, 'n_reports') })),
  };
}

function readBridge(value: unknown): ReviewBridge | null {
  if (!isObject(value)) return null;
  return {
    ch_report_id: ident(value, 'ch_report_id'),
    ch_order_id: ident(value, 'ch_order_id'),
    patient_id_extracted: ident(value, 'patient_id_extracted'),
    tier: text(value, 'tier'),
  };
}

function readSection(r: JsonObject): ReviewSection {
  return { name: text(r, 'name') ?? '', body: typeof r.body === 'string' ? r.body : '', changed: r.changed === true };
}

function readIteration(r: JsonObject): ReviewIteration {
  return {
    index: num(r, 'index'),
    timestamp: text(r, 'timestamp'),
    change_type: text(r, 'change_type'),
    execution_path: text(r, 'execution_path'),
    correction: text(r, 'correction'),
    rejected_section_names: texts(r.rejected_section_names),
  };
}

function readAudit(r: JsonObject): AuditEvent {
  return { action: text(r, 'action') ?? '', created_at: text(r, 'created_at'), payload: r.payload ?? null };
}

const objects = (value: unknown): JsonObject[] => (Array.isArray(value) ? value.filter(isObject) : []);

/** A saved review; `id` is the id it was asked for when the answer leaves it out. */
export function readReviewDetail(value: unknown, id: string): ReviewDetail {
  const r = expectObject(value, 'review detail');
  const patient = objectOr(r.patient_info);
  return {
    id: ident(r, 'id') ?? id,
    qc_user_email: text(r, 'qc_user_email'),
    created_at: text(r, 'created_at'),
    change_type: text(r, 'change_type'),
    execution_path: text(r, 'execution_path'),
    critic_passed: r.critic_passed === true,
    escalated_to_full: r.escalated_to_full === true,
    patient_info: {
      age: num(patient, 'age'),
      gender: text(patient, 'gender'),
      modality: text(patient, 'modality'),
      study_name: text(patient, 'study_name'),
      history: text(patient, 'history'),
      organs: texts(patient.organs),
    },
    bridge: readBridge(r.bridge),
    diagnosis_tags: texts(r.diagnosis_tags),
    edit_dictation: text(r, 'edit_dictation'),
    critic_issues: Array.isArray(r.critic_issues) ? r.critic_issues : [],
    edited_report: typeof r.edited_report === 'string' ? r.edited_report : '',
    original_source_report: typeof r.original_source_report === 'string' ? r.original_source_report : '',
    edited_sections: objects(r.edited_sections).map(readSection),
    rejected_sections: texts(r.rejected_sections),
    iterations: objects(r.iterations).map(readIteration),
    audit_events: objects(r.audit_events).map(readAudit),
  };
}

function readSectionComparison(r: JsonObject): SectionComparison {
  return { similarity: num(r, 'similarity'), quorix_chars: num(r, 'quorix_chars'), submitted_chars: num(r, 'submitted_chars'), char_diff: num(r, 'char_diff') };
}

export function readComparison(value: unknown): ReviewComparison {
  const r = expectObject(value, 'comparison');
  const bySection: Record<string, SectionComparison> = {};
  for (const [name, entry] of Object.entries(objectOr(r.by_section))) {
    if (isObject(entry)) bySection[name] = readSectionComparison(entry);
  }
  return {
    similarity_overall: num(r, 'similarity_overall'),
    verdict: text(r, 'verdict'),
    quorix_chars: num(r, 'quorix_chars'),
    submitted_chars: num(r, 'submitted_chars'),
    char_diff: num(r, 'char_diff'),
    ch_report_id: ident(r, 'ch_report_id'),
    ch_order_id: ident(r, 'ch_order_id'),
    by_section: bySection,
    quorix_full_text: typeof r.quorix_full_text === 'string' ? r.quorix_full_text : '',
    submitted_full_text: typeof r.submitted_full_text === 'string' ? r.submitted_full_text : '',
  };
}
