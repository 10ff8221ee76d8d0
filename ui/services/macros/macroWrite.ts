/** The write record the macro forms send. */
import type { MacroWrite } from '../../core/records/types';

export interface MacroForm {
  pathology: string;
  standard_description: string;
  study_ids: number[];
  /** Left out of the record when the form has no physician field (the detail page's dialog). */
  referring_physician_fk?: number | null;
}

/** Texts trimmed; no chosen study is sent as null. */
export function buildMacroWrite(form: MacroForm): MacroWrite {
  const record: MacroWrite = {
    pathology: form.pathology.trim(),
    standard_description: form.standard_description.trim(),
    study_ids: form.study_ids.length > 0 ? [...form.study_ids] : null,
  };
  if (form.referring_physician_fk !== undefined) record.referring_physician_fk = form.referring_physician_fk;
  return record;
}
