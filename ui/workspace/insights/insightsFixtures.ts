/** Small insights answers for the component tests. */
import type { CriticFailures, Fidelity, Heatmap, ImpactTeam, ImpactUser, PlatformKpis, QuorixKpis, QuorixUser, ReviewDetail, UserDetail } from '../../services/insights';

export const PLATFORM_NONE: PlatformKpis = {
  qc_today: null,
  qc_week: null,
  qc_month: null,
  median_minutes_per_report: null,
  accept_rate_pct: null,
  active_users_last_hour: null,
  on_break_now: null,
};

export const QUORIX_KPIS: QuorixKpis = {
  quorix_today: 2,
  quorix_week: 3,
  quorix_month: 3,
  quorix_total: 3,
  critic_pass_pct: 66.7,
  avg_iterations: 1.33,
  active_users_week: 2,
  lifetime_users: 2,
};

export function user(email: string, reviews: number | null, fields: Partial<QuorixUser> = {}): QuorixUser {
  return {
    email,
    name: null,
    reviews,
    reviews_week: reviews,
    avg_iterations: 1,
    critic_pass_pct: 100,
    top_change_type: 'wording',
    last_used: '2026-12-16T09:00:00Z',
    ...fields,
  };
}

export function heatmap(cells: Array<[number, number, number]>): Heatmap {
  const grid = Array.from({ length: 7 }, () => Array.from({ length: 24 }, () => 0));
  for (const [day, hour, n] of cells) grid[day][hour] = n;
  return { max_count: Math.max(0, ...cells.map((c) => c[2])), hours: Array.from({ length: 24 }, (_, h) => h), days: ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'], grid };
}

export const NO_FAILURES: CriticFailures = { window_days: 30, reviews_failed: 0, reviews_in_window: 3, top_reasons: [] };

export const TEAM: ImpactTeam = {
  minutes_saved_per_report: 2.345,
  baseline_median_minutes: 14.2,
  quorix_assisted_median_minutes: 11.9,
  matched_count: 9,
  tier1_count: 6,
  tier2_count: 3,
  unmatched_count: 1,
  matches_this_month: 4,
  estimated_hours_saved_this_month: 1.5,
  total_quorix_reviews: 10,
};

export function impactUser(email: string, bridged: number, fields: Partial<ImpactUser> = {}): ImpactUser {
  return {
    name: null,
    email,
    quorix_reviews: bridged + 1,
    bridged_count: bridged,
    tier1_count: bridged,
    tier2_count: 0,
    baseline_median_min: 15,
    after_median_min: 12,
    delta_min: 3,
    critic_pass_pct: 80,
    last_used_quorix: '2026-12-16T09:00:00Z',
    ...fields,
  };
}

export const FIDELITY: Fidelity = {
  n_compared: 9,
  team: {
    avg_similarity_pct: 88.25,
    pct_submitted_asis: 44.4,
    verdict_breakdown: { near_identical: 4, minor_edits: 3, rewritten: 2 },
    by_section: { FINDINGS: { n: 9, avg_similarity_pct: 90 } },
  },
  per_user: [{ email: 'many@example.test', n_compared: 6, avg_similarity_pct: 91.4, pct_submitted_asis: 50, by_section: {} }],
};

export const USER_DETAIL: UserDetail = {
  name: 'Asha Rao',
  email: 'asha@example.test',
  active_since: '2026-12-01T04:30:00Z',
  last_used: '2026-12-16T09:00:00Z',
  facilitator_id: null,
  summary: { total_reviews: 2, reviews_week: 1, critic_pass_pct: 50, avg_iterations: 1.5, top_change_type: 'wording' },
  reviews: [
    {
      id: 'aaaaaaaa-1111-2222-3333-444444444444',
      created_at: '2026-12-01T04:30:00Z',
      change_type: 'wording',
      execution_path: 'surgical',
      iterations: 1,
      rejected_sections: [],
      critic_passed: true,
      escalated_to_full: false,
      patient_id: null,
      ch_report_id: null,
      bridge_tier: null,
      source_chars: 120,
      edit_chars: 118,
    },
    {
      id: 'bbbbbbbb-1111-2222-3333-444444444444',
      created_at: '2026-12-16T09:00:00Z',
      change_type: 'finding',
      execution_path: 'full',
      iterations: 2,
      rejected_sections: ['IMPRESSION'],
      critic_passed: false,
      escalated_to_full: true,
      patient_id: 'P-77',
      ch_report_id: '5512',
      bridge_tier: 'tier1_patient_id',
      source_chars: 300,
      edit_chars: 320,
    },
  ],
};

export function reviewDetail(fields: Partial<ReviewDetail> = {}): ReviewDetail {
  return {
    id: 'bbbbbbbb-1111-2222-3333-444444444444',
    qc_user_email: 'asha@example.test',
    created_at: '2026-12-16T09:00:00Z',
    change_type: 'finding',
    execution_path: 'full',
    critic_passed: false,
    escalated_to_full: true,
    patient_info: { age: 58, gender: 'M', modality: 'CT', study_name: 'CT Chest', history: null, organs: [] },
    bridge: null,
    diagnosis_tags: ['Pleural effusion'],
    edit_dictation: 'change mild to moderate',
    critic_issues: ['Missing laterality: right or left', { code: 7 }],
    edited_report: 'IMPRESSION:\nModerate effusion.',
    original_source_report: 'IMPRESSION:\nMild effusion.',
    edited_sections: [{ name: 'IMPRESSION', body: 'Moderate effusion.', changed: true }],
    rejected_sections: [],
    iterations: [],
    audit_events: [{ action: 'saved', created_at: '2026-12-16T09:00:00Z', payload: { by: 'asha' } }],
    ...fields,
  };
}
