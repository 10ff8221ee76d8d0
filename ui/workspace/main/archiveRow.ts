/**
 * A report as the archive lists it and as the detail view opens it.
 */
import type { ReportVersion } from '../../core/records/types';

export interface ArchiveRow {
  id: number;
  report_id: number;
  title: string | null;
  transcript: string;
  /** The title, else the first 50 characters of the transcript. */
  study_name: string;
  age: number | null;
  gender: string | null;
  patient_age: number | null;
  patient_gender: string | null;
  /** The latest version's creation time in the list; the report's own time when opened alone. */
  updated_at: string;
  created_at: string;
  /** The latest version's diagnosis tags; absent on a row built for opening one report. */
  diagnostic_tags?: string[] | null;
  latest_version: ReportVersion;
  /** The latest version's label, else "Draft". */
  status: string;
}
