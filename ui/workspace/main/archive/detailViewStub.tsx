/** Stands in for the report view in the archive's tests: it shows what it was given. */
import type { ArchiveRow } from '../archiveRow';

export function ReportDetailView(props: { report: ArchiveRow; onClose(): void; onSaved(): void; autoValidate: boolean }) {
  return (
    <div role="region" aria-label="Report detail">
      <p>{`Detail of ${props.report.report_id}: ${props.report.study_name}`}</p>
      <p>{props.autoValidate ? 'validating' : 'not validating'}</p>
      <p>{`updated ${props.report.updated_at}`}</p>
      <button type="button" onClick={props.onClose}>
        Back to list
      </button>
      <button type="button" onClick={props.onSaved}>
        Saved
      </button>
    </div>
  );
}
