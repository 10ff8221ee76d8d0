/** The rules of the physician list and form. */
import { z } from 'zod';
import type { Physician, PhysicianListItem } from '../../../core/records/types';
import type { PhysicianForm } from '../../../services/physicians';

/** The current page's physicians whose name or sub-specialty holds the term (any case). */
export function filterPhysicians(items: PhysicianListItem[], term: string): PhysicianListItem[] {
  const needle = term.trim().toLowerCase();
  if (needle === '') return items;
  return items.filter((item) => item.name.toLowerCase().includes(needle) || (item.sub_specialty ?? '').toLowerCase().includes(needle));
}

export function studyNoteLabel(count: number): string {
  return `${count} ${count === 1 ? 'study note' : 'study notes'}`;
}

export const physicianFormSchema = z.object({
  name: z.string().refine((value) => value.trim() !== '', 'Physician name is required'),
  sub_specialty: z.string(),
  general_notes: z.string(),
  // Incomplete rows are allowed here; saving leaves them out.
  study_notes: z.array(z.object({ study_fk: z.number().int().nullable(), note: z.string() })),
});

export type PhysicianFormValues = z.infer<typeof physicianFormSchema>;

export const emptyPhysicianForm = (): PhysicianForm => ({ name: '', sub_specialty: '', general_notes: '', study_notes: [] });

export function physicianFormOf(physician: Physician): PhysicianForm {
  return {
    name: physician.name,
    sub_specialty: physician.sub_specialty ?? '',
    general_notes: physician.general_notes ?? '',
    study_notes: physician.study_notes.map((note) => ({ study_fk: note.study_fk, note: note.note })),
  };
}
