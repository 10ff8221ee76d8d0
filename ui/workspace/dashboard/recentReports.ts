/** The dashboard's recent reports: how a listed report becomes a row. */
import type { Report } from '../../core/records/types';

export const RECENT_PAGE_SIZE = 10;
const NAME_FROM_TRANSCRIPT = 50;

export interface RecentReport extends Report {
  /** The report id as text. */
  id: string;
  study_name: string;
  /** "ORD-" and the report id. */
  order_id: string;
  patient_age: number | null;
  patient_gender: string | null;
  diagnostic_tags: string[] | null;
  /** The latest version's label, else "Draft". */
  status: string;
}

export function recentReport(report: Report): RecentReport {
  const latest = report.latest_version as Report['latest_version'] | null | undefined;
  return {
    ...report,
    id: String(report.report_id),
    study_name: report.title || (report.transcript ?? '').slice(0, NAME_FROM_TRANSCRIPT) || 'Untitled',
    order_id: `ORD-${report.report_id}`,
    patient_age: report.age ?? null,
    patient_gender: report.gender ?? null,
    diagnostic_tags: latest?.diagnosis_tags ?? null,
    status: latest?.version_label || 'Draft',
  };
}

/** When a row last changed: its latest version's creation, else the report's own update. */
export function lastUpdated(report: RecentReport): string | null {
  const latest = report.latest_version as Report['latest_version'] | null | undefined;
  return latest?.created_at || report.updated_at || null;
}

/** "54y, Male", "54y", "Male" or "-". */
export function patientSummary(report: Pick<RecentReport, 'patient_age' | 'patient_gender'>): string {
  const parts: string[] = [];
  if (report.patient_age !== null && report.patient_age !== undefined) parts.push(`${report.patient_age}y`);
  if (report.patient_gender) parts.push(report.patient_gender);
  return parts.length ? parts.join(', ') : '-';
}
