/** The macro forms' fields and their rules. */
import { z } from 'zod';

const required = (message: string) => z.string().refine((value) => value.trim() !== '', message);

/** The drawer's fields. */
export const macroFormSchema = z.object({
  pathology: required('Pathology is required'),
  standard_description: required('Standard description is required'),
  study_ids: z.array(z.number().int()),
  referring_physician_fk: z.number().int().nullable(),
});

export type MacroFormValues = z.infer<typeof macroFormSchema>;

/** The detail page's edit dialog has no physician field: the macro keeps the one it has. */
export const macroEditSchema = macroFormSchema.omit({ referring_physician_fk: true });

export type MacroEditValues = z.infer<typeof macroEditSchema>;

export const emptyMacroForm = (): MacroFormValues => ({
  pathology: '',
  standard_description: '',
  study_ids: [],
  referring_physician_fk: null,
});

/** A macro id from the route: decimal digits only; anything else is no id. */
export function parseMacroId(text: string | undefined): number | null {
  if (!text || !/^\d+$/.test(text)) return null;
  const id = Number(text);
  return Number.isSafeInteger(id) && id > 0 ? id : null;
}
