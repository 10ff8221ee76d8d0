/**
 * The reports archive's rules: rows built from reports, the search over one page, the page
 * buttons, and what each cell shows. No React here.
 */
import { format } from 'date-fns';
import type { Report } from '../../../core/records/types';
import { parseTimestamp } from '../../../core/records/time';
import type { ArchiveRow } from '../archiveRow';

export const PAGE_SIZE = 16;

const NAME_FROM_TRANSCRIPT = 50;

function baseRow(report: Report): Omit<ArchiveRow, 'updated_at' | 'diagnostic_tags'> {
  const transcript = report.transcript ?? '';
  const title = report.title ?? null;
  const age = report.age ?? null;
  const gender = report.gender ?? null;
  return {
    id: report.report_id,
    report_id: report.report_id,
    title,
    transcript,
    study_name: title || transcript.slice(0, NAME_FROM_TRANSCRIPT),
    age,
    gender,
    patient_age: age,
    patient_gender: gender,
    created_at: report.created_at,
    latest_version: report.latest_version,
    status: report.latest_version?.version_label || 'Draft',
  };
}

/** A row of the list: its time and tags are those of the latest version. */
export function archiveRowFromListItem(report: Report): ArchiveRow {
  return {
    ...baseRow(report),
    updated_at: report.latest_version?.created_at ?? report.updated_at,
    diagnostic_tags: report.latest_version?.diagnosis_tags ?? null,
  };
}

/** A row for opening one report: the report's own time, no tags. */
export function archiveRowForOpening(report: Report): ArchiveRow {
  return { ...baseRow(report), updated_at: report.updated_at };
}

/** The id a row is fetched, copied and deleted by. */
export function rowReportId(row: Pick<ArchiveRow, 'report_id' | 'id'>): number | null {
  return row.report_id ?? row.id ?? null;
}

/** The search only sees what is typed, not the spaces around it. */
export function searchTerm(search: string): string {
  return search.trim().toLowerCase();
}

/** The rows of the current page whose name or report id contains the search text, any case. */
export function filterRows(rows: ArchiveRow[], search: string): ArchiveRow[] {
  const term = searchTerm(search);
  if (!term) return rows;
  return rows.filter((row) => {
    const name = (row.study_name || row.title || '').toLowerCase();
    const id = rowReportId(row);
    return name.includes(term) || (id !== null && String(id).includes(term));
  });
}

/** At most five page buttons around the current page, kept inside 1..pages. */
export function pageNumbers(pages: number, current: number): number[] {
  const range = (from: number, to: number) => Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => from + i);
  if (pages <= 5) return range(1, pages);
  if (current <= 3) return range(1, 5);
  if (current >= pages - 2) return range(pages - 4, pages);
  return range(current - 2, current + 2);
}

/** The name the modality is read from. */
function nameOf(row: Pick<ArchiveRow, 'study_name' | 'title' | 'transcript'>): string {
  return row.study_name || row.title || (row.transcript ?? '').slice(0, NAME_FROM_TRANSCRIPT) || 'N/A';
}

/** A short modality label from the first word of the study name (matched case-sensitively). */
export function modalityLabel(row: Pick<ArchiveRow, 'study_name' | 'title' | 'transcript'>): string {
  const name = nameOf(row);
  const first = name.split(' ')[0];
  const lower = name.toLowerCase();
  const has = (...words: string[]) => words.some((word) => lower.includes(word));
  if (first.includes('CT')) {
    if (has('brain', 'head')) return 'CT Head';
    if (has('chest', 'thorax')) return 'CT Chest';
    if (has('abdomen')) return 'CT Abdomen';
    return 'CT';
  }
  if (first.includes('MRI')) {
    if (has('brain', 'head')) return 'MRI Brain';
    if (has('lumbar')) return 'MRI Lumbar';
    return 'MRI';
  }
  if (first.includes('XR') || first.includes('X-ray')) return has('chest', 'thorax') ? 'XR Chest' : 'XR';
  if (first.includes('US') || first.includes('Ultrasound')) return 'US';
  if (first.includes('MG')) return 'MG Bilateral';
  return first;
}

/** "54y, Male", "54y", "Female" or "-". */
export function patientText(row: Pick<ArchiveRow, 'age' | 'gender'>): string {
  const parts: string[] = [];
  if (row.age !== null && row.age !== undefined) parts.push(`${row.age}y`);
  if (row.gender) parts.push(row.gender);
  return parts.length ? parts.join(', ') : '-';
}

export function capitalize(text: string): string {
  return text ? text[0].toUpperCase() + text.slice(1) : text;
}

export type Tone = 'green' | 'amber' | 'grey' | 'red';

export function statusTone(status: string): Tone {
  const lower = status.toLowerCase();
  if (lower.includes('final')) return 'green';
  if (lower === 'draft') return 'amber';
  return 'grey';
}

const NORMAL_MARKS = ['negative', 'normal', 'no ', 'bi-rads 1'];
const CHRONIC_MARKS = ['chronic', 'herniation', 'stenosis', 'atrophy', 'infarct'];

export function tagTone(tag: string): Tone {
  const lower = tag.toLowerCase();
  if (NORMAL_MARKS.some((mark) => lower.includes(mark))) return 'green';
  if (CHRONIC_MARKS.some((mark) => lower.includes(mark))) return 'amber';
  return 'red';
}

export const TAG_GAP = 4;
/** Room kept at the end of the cell for the "+N more" note. */
export const OVERFLOW_NOTE_ROOM = 55;

/**
 * How many chips fit in a cell of `cellWidth`, taken in order: every chip but the last also needs
 * its gap and room for the overflow note after it; the last needs only its own width.
 */
export function fittingTags(widths: number[], cellWidth: number): number {
  let used = 0;
  let shown = 0;
  for (let i = 0; i < widths.length; i++) {
    const last = i === widths.length - 1;
    const needed = last ? used + widths[i] : used + widths[i] + TAG_GAP + OVERFLOW_NOTE_ROOM;
    if (needed > cellWidth) break;
    used += widths[i] + TAG_GAP;
    shown++;
  }
  return shown;
}

/** "Mar 04, 14:07" in local time; "N/A" when missing or unreadable. */
export function updatedText(value: string | null | undefined): string {
  if (!value) return 'N/A';
  const date = parseTimestamp(value);
  return date ? format(date, 'MMM dd, HH:mm') : 'N/A';
}

/** "Page 2 of 5 (70 reports)". */
export function footerText(page: number, pages: number, total: number): string {
  return `Page ${page} of ${pages} (${total} reports)`;
}
