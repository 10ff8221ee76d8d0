/** Display rules shared by every screen that shows these records. */
import type { DashboardStats, Macro, Report, ReportVersion, Study, Template, TemplateListItem } from './types';

const TITLE_FROM_TRANSCRIPT = 50;

/** A report's status: its latest version's label, or "Draft". */
export function reportStatus(report: Pick<Report, 'latest_version'>): string {
  return report.latest_version?.version_label || 'Draft';
}

/** A report's title: its own, else the start of the transcript, else "Untitled". */
export function reportTitle(report: Pick<Report, 'title' | 'transcript'>): string {
  if (report.title) return report.title;
  const start = (report.transcript ?? '').slice(0, TITLE_FROM_TRANSCRIPT);
  return start || 'Untitled';
}

/** A version's report text; the older `findings` only stands in when the text is empty. */
export function versionText(version: Pick<ReportVersion, 'restructure_report' | 'findings'>): string {
  return version.restructure_report || version.findings || '';
}

/** A study as shown: modality, a space, the name. */
export function studyLabel(study: Pick<Study, 'modality' | 'study_name'>): string {
  return `${study.modality} ${study.study_name}`;
}

export function templateListItem(template: Template): TemplateListItem {
  return {
    id: template.id,
    name: template.name,
    study_fk: template.study_fk,
    study_name: template.study?.study_name ?? null,
    modality: template.study?.modality ?? null,
    is_default: template.is_default,
    is_system_template: template.is_system_template,
    created_at: template.created_at,
  };
}

/** A macro detail as the backend may send it, with the documented defaults filled in. */
export function normalizeMacro(raw: Partial<Macro> & Pick<Macro, 'id' | 'pathology'>): Macro {
  return {
    user_id: '',
    standard_description: '',
    referring_physician_fk: null,
    is_active: true,
    created_at: '',
    updated_at: '',
    ...raw,
    is_system_macro: raw.is_system_macro ?? false,
    studies: raw.studies ?? [],
  };
}

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/** Dashboard statistics with absent fields at their defaults. */
export function normalizeDashboardStats(raw: Partial<Record<keyof DashboardStats, unknown>> | null | undefined): DashboardStats {
  const r = raw ?? {};
  return {
    totalTemplates: count(r.totalTemplates),
    totalMacros: count(r.totalMacros),
    totalReports: count(r.totalReports),
    totalObviousFindings: count(r.totalObviousFindings),
    recentReports: list(r.recentReports),
    dailyReportCounts: list(r.dailyReportCounts),
    reportsThisWeek: count(r.reportsThisWeek),
    reportsPrevWeek: count(r.reportsPrevWeek),
    weekOverWeekPct: typeof r.weekOverWeekPct === 'number' ? r.weekOverWeekPct : null,
    modalityMix: list(r.modalityMix),
  };
}
