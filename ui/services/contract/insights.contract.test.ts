import { beforeAll, describe, expect, it } from 'vitest';
import { NetworkError } from '../../core/api';
import { insightsService, type CriticFailures, type Heatmap, type QuorixKpis } from '../insights';
import { qcReviewService, type QcSaveRequest } from '../qc';
import { createAccount, useAccount, type Account } from './support';

const IST_OFFSET_MS = (5 * 60 + 30) * 60_000;

function review(changeType: string, passed: boolean, iterations: number, issues: string[] = []): QcSaveRequest {
  const stamp = new Date().toISOString();
  return {
    request_id: null,
    patient_info: { age: 61, gender: 'F', modality: 'MRI', study_name: 'MRI Brain', history: '', organs: [] },
    source_report: 'FINDINGS:\nNo acute infarct.',
    original_source_report: 'FINDINGS:\nNo acute infarct.',
    edit_dictation: `make it ${changeType}`,
    edited_report: 'FINDINGS:\nNo acute infarct is seen.',
    edited_sections: [{ name: 'FINDINGS', body: 'No acute infarct is seen.', changed: true }],
    rejected_sections: [],
    iterations: Array.from({ length: iterations }, (_, i) => ({
      index: i + 1,
      correction: `correction ${i + 1}`,
      request_id: null,
      change_type: changeType,
      execution_path: 'surgical',
      committed_sections: [],
      rejected_section_names: [],
      timestamp: stamp,
    })),
    diagnosis_tags: ['No acute infarct'],
    change_type: changeType,
    execution_path: 'surgical',
    critic_passed: passed,
    critic_issues: issues,
    escalated_to_full: false,
  };
}

/** Weekday (0 = Monday) and hour of a time in IST, as the heat map buckets it. */
function istBucket(iso: string): [number, number] {
  const local = new Date(Date.parse(iso) + IST_OFFSET_MS);
  return [(local.getUTCDay() + 6) % 7, local.getUTCHours()];
}

async function refused(call: () => Promise<unknown>): Promise<number | undefined> {
  const error = await call().then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(NetworkError);
  return (error as NetworkError).status;
}

describe('insights computed from saved QC reviews', () => {
  let admin: Account;
  let reviewer: Account;
  let saved: string[];
  let before: { kpis: QuorixKpis; heatmap: Heatmap; failures: CriticFailures; changeTypes: Map<string, number>; impactTotal: number | null };

  const changeTypeCounts = async () => new Map((await insightsService.getQuorixChangeTypes()).map((c) => [c.change_type, c.count]));

  beforeAll(async () => {
    admin = await createAccount('admin');
    reviewer = await createAccount('qc_reviewer');
    // What other tests saved before stays in the figures: only the difference is this test's.
    await useAccount(admin);
    before = {
      kpis: await insightsService.getQuorixKpis(),
      heatmap: await insightsService.getQuorixHeatmap(),
      failures: await insightsService.getQuorixCriticFailures(30, 50),
      changeTypes: await changeTypeCounts(),
      impactTotal: (await insightsService.getImpactTeam()).total_quorix_reviews,
    };
    await useAccount(reviewer);
    saved = [];
    for (const request of [
      review('wording', true, 1),
      review('wording', true, 2),
      review('finding', false, 0, ['Missing laterality: right or left', 'Missing laterality: second mention']),
    ]) {
      saved.push((await qcReviewService.saveReview(request)).id);
    }
    await useAccount(admin);
  });

  it('counts the reviews in the team figures', async () => {
    const kpis = await insightsService.getQuorixKpis();
    expect(kpis.quorix_total).toBe((before.kpis.quorix_total ?? 0) + 3);
    expect(kpis.quorix_week).toBe((before.kpis.quorix_week ?? 0) + 3);
    expect(kpis.quorix_month).toBe((before.kpis.quorix_month ?? 0) + 3);
    expect(kpis.lifetime_users).toBe((before.kpis.lifetime_users ?? 0) + 1);
    expect(kpis.critic_pass_pct).not.toBeNull();
    const changeTypes = await changeTypeCounts();
    expect((changeTypes.get('wording') ?? 0) - (before.changeTypes.get('wording') ?? 0)).toBe(2);
    expect((changeTypes.get('finding') ?? 0) - (before.changeTypes.get('finding') ?? 0)).toBe(1);
  });

  it('gives the reviewer a row with their own figures', async () => {
    const row = (await insightsService.getQuorixUsers()).find((u) => u.email === reviewer.email);
    expect(row).toMatchObject({ reviews: 3, reviews_week: 3, avg_iterations: 1, critic_pass_pct: 66.7, top_change_type: 'wording' });
    const detail = await insightsService.getQuorixUserDetail(reviewer.email);
    expect(detail.summary).toMatchObject({ total_reviews: 3, reviews_week: 3, critic_pass_pct: 66.7, avg_iterations: 1 });
    expect(detail.reviews.map((r) => r.id).sort()).toEqual([...saved].sort());
    expect(detail.last_used).toBe(row!.last_used);
    const failed = detail.reviews.find((r) => r.id === saved[2])!;
    expect(failed).toMatchObject({ critic_passed: false, iterations: 0, change_type: 'finding', ch_report_id: null, bridge_tier: null });
    expect(failed.source_chars).toBe('FINDINGS:\nNo acute infarct.'.length);
  });

  it('puts each review in the heat-map cell of its IST weekday and hour', async () => {
    const heatmap = await insightsService.getQuorixHeatmap();
    expect(heatmap.days).toEqual(['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun']);
    expect(heatmap.hours).toHaveLength(24);
    const expected = new Map<string, number>();
    for (const r of (await insightsService.getQuorixUserDetail(reviewer.email)).reviews) {
      const key = istBucket(r.created_at!).join(':');
      expected.set(key, (expected.get(key) ?? 0) + 1);
    }
    for (const [key, n] of expected) {
      const [day, hour] = key.split(':').map(Number);
      expect(heatmap.grid[day][hour] - before.heatmap.grid[day][hour]).toBe(n);
    }
    expect(heatmap.max_count).toBe(Math.max(...heatmap.grid.flat()));
  });

  it('groups critic issues by their text before the colon', async () => {
    const failures = await insightsService.getQuorixCriticFailures(30, 50);
    expect(failures.reviews_in_window - before.failures.reviews_in_window).toBe(3);
    expect(failures.reviews_failed - before.failures.reviews_failed).toBe(1);
    const reason = failures.top_reasons.find((r) => r.reason === 'Missing laterality')!;
    const old = before.failures.top_reasons.find((r) => r.reason === 'Missing laterality');
    expect(reason.count - (old?.count ?? 0)).toBe(2);
    expect(reason.count_failed - (old?.count_failed ?? 0)).toBe(2);
    expect(reason.sample).toMatch(/^Missing laterality: /);
  });

  it('shows a saved review in full, and has nothing to compare it with', async () => {
    const detail = await insightsService.getReviewDetail(saved[1]);
    expect(detail).toMatchObject({
      id: saved[1],
      qc_user_email: reviewer.email,
      change_type: 'wording',
      critic_passed: true,
      bridge: null,
      diagnosis_tags: ['No acute infarct'],
      edit_dictation: 'make it wording',
      patient_info: { age: 61, gender: 'F', modality: 'MRI', study_name: 'MRI Brain' },
    });
    expect(detail.iterations.map((i) => i.correction)).toEqual(['correction 1', 'correction 2']);
    expect(detail.edited_sections).toEqual([{ name: 'FINDINGS', body: 'No acute infarct is seen.', changed: true }]);
    expect(await refused(() => insightsService.getReviewComparison(saved[1]))).toBe(404);
    expect(await refused(() => insightsService.getReviewDetail('no-such-review'))).toBe(404);
  });

  it('answers what needs the reporting platform as missing, not as zero', async () => {
    const platform = await insightsService.getClickhouseKpis();
    expect(Object.values(platform).every((v) => v === null)).toBe(true);
    expect(await insightsService.getClickhouseLeaderboard(7, 30)).toEqual([]);
    expect(await insightsService.getClickhouseHourly(1)).toEqual([]);
    const team = await insightsService.getImpactTeam();
    expect(team).toMatchObject({ minutes_saved_per_report: null, baseline_median_minutes: null, matched_count: 0 });
    expect(team.total_quorix_reviews).toBe((before.impactTotal ?? 0) + 3);
    const mine = (await insightsService.getImpactPerUser()).find((u) => u.email === reviewer.email);
    expect(mine).toMatchObject({ quorix_reviews: 3, bridged_count: 0, delta_min: null, critic_pass_pct: 66.7 });
    const fidelity = await insightsService.getFidelity();
    expect(fidelity.n_compared).toBe(0);
    expect(fidelity.team.avg_similarity_pct).toBeNull();
    const trend = await insightsService.getImpactTrend(reviewer.email);
    expect(trend.series).toEqual([]);
    const detail = await insightsService.getQuorixUserDetail(reviewer.email);
    expect(trend.first_quorix_use).toBe(detail.active_since);
  });

  it.each([
    ['a radiologist', undefined],
    ['a QC reviewer', 'qc_reviewer'],
  ])('refuses %s with 403', async (_who, role) => {
    await useAccount(await createAccount(role));
    try {
      expect(await refused(() => insightsService.getQuorixKpis())).toBe(403);
      expect(await refused(() => insightsService.getQuorixUserDetail(reviewer.email))).toBe(403);
    } finally {
      await useAccount(admin);
    }
  });
});
