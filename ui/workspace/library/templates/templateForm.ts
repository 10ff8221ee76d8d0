/** The template drawer's form: its values, the save checks in their order and the record it sends. */
import { z } from 'zod';
import type { TemplateDocument, TemplateWithDocument, TemplateWrite } from '../../../services/templates';

export interface TemplateFormValues {
  name: string;
  study_fk: number | null;
  description: string;
  protocol: string;
  referring_physician_fk: number | null;
}

const notBlank = (message: string) => z.string().refine((text) => text.trim() !== '', { message });

/**
 * The checks run on save. Their order is the order the user is told about them: the first that
 * fails is the one shown.
 */
export const templateFormSchema = z.object({
  name: notBlank('Please enter template name'),
  study_fk: z.number({ message: 'Please select a study' }).int().positive({ message: 'Please select a study' }),
  description: notBlank('Please enter description'),
  protocol: z.string(),
  referring_physician_fk: z.number().int().nullable(),
});

export const EMPTY_TEMPLATE_FORM: TemplateFormValues = {
  name: '',
  study_fk: null,
  description: '',
  protocol: '',
  referring_physician_fk: null,
};

/** The form as a loaded template fills it. */
export function formFromTemplate(template: TemplateWithDocument): TemplateFormValues {
  return {
    name: template.name ?? '',
    study_fk: template.study_fk ?? null,
    description: template.description ?? '',
    protocol: template.protocol ?? '',
    referring_physician_fk: template.referring_physician_fk ?? null,
  };
}

/** The message of the first save check that fails, or null when the form may be saved. */
export function firstSaveProblem(values: TemplateFormValues): string | null {
  const result = templateFormSchema.safeParse(values);
  return result.success ? null : (result.error.issues[0]?.message ?? null);
}

/** What is sent: trimmed texts, a blank protocol as null, the chosen study and physician, the document. */
export function buildTemplateWrite(values: TemplateFormValues, structure: TemplateDocument): TemplateWrite {
  if (values.study_fk === null) throw new Error('Please select a study');
  const protocol = values.protocol.trim();
  return {
    name: values.name.trim(),
    study_fk: values.study_fk,
    description: values.description.trim(),
    protocol: protocol === '' ? null : protocol,
    structure,
    referring_physician_fk: values.referring_physician_fk,
  };
}
