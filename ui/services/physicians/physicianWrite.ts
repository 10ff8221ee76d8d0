/** The write record the physician drawer sends. */
import type { PhysicianWrite, StudyNote } from '../../core/records/types';

export interface StudyNoteRow {
  /** Null while no study is chosen in the row. */
  study_fk: number | null;
  note: string;
}

export interface PhysicianForm {
  name: string;
  sub_specialty: string;
  general_notes: string;
  study_notes: StudyNoteRow[];
}

const textOrNull = (value: string) => (value.trim() === '' ? null : value.trim());

/**
 * Texts trimmed (blank optional ones as null); only rows with a study and a non-blank note are
 * kept. With no rows left, an update sends an empty list, which removes the stored notes, while a
 * new physician sends null.
 */
export function buildPhysicianWrite(form: PhysicianForm, mode: 'create' | 'update'): PhysicianWrite {
  const notes: StudyNote[] = form.study_notes.flatMap((row) =>
    row.study_fk !== null && row.note.trim() !== '' ? [{ study_fk: row.study_fk, note: row.note.trim() }] : [],
  );
  return {
    name: form.name.trim(),
    sub_specialty: textOrNull(form.sub_specialty),
    general_notes: textOrNull(form.general_notes),
    study_notes: notes.length > 0 || mode === 'update' ? notes : null,
  };
}
