/** The physician drawer: name, sub-specialty, general notes and notes per study. */
import { useState } from 'react';
import { Controller, useFieldArray, useForm } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { Plus, X } from 'lucide-react';
import { useNotification } from '../../../core/app/NotificationProvider';
import type { Physician } from '../../../core/records/types';
import { Button, IconButton, Input, Tooltip, cn, controlClass } from '../../../core/ui';
import { buildPhysicianWrite, usePhysiciansStore } from '../../../services/physicians';
import { Drawer } from '../common/Drawer';
import { StudyPicker } from '../pickers/StudyPicker';
import { FormRow } from '../macros/FormRow';
import { errorText } from '../macros/errorText';
import { emptyPhysicianForm, physicianFormOf, physicianFormSchema, type PhysicianFormValues } from './physicianListing';

export type PhysicianDrawerMode = { kind: 'create' } | { kind: 'edit'; physician: Physician };

export interface PhysicianDrawerProps {
  open: boolean;
  mode: PhysicianDrawerMode;
  onClose(): void;
}

export function PhysicianDrawer({ open, mode, onClose }: PhysicianDrawerProps) {
  const notify = useNotification();
  const createPhysician = usePhysiciansStore((s) => s.createPhysician);
  const updatePhysician = usePhysiciansStore((s) => s.updatePhysician);
  const [saving, setSaving] = useState(false);
  const form = useForm<PhysicianFormValues>({
    resolver: zodResolver(physicianFormSchema),
    defaultValues: mode.kind === 'edit' ? physicianFormOf(mode.physician) : emptyPhysicianForm(),
  });
  const rows = useFieldArray({ control: form.control, name: 'study_notes' });
  const { errors } = form.formState;
  const editing = mode.kind === 'edit';

  const submit = form.handleSubmit(async (values) => {
    setSaving(true);
    try {
      if (mode.kind === 'edit') {
        await updatePhysician(mode.physician.id, buildPhysicianWrite(values, 'update'));
        notify.showSuccess('Physician updated successfully');
      } else {
        await createPhysician(buildPhysicianWrite(values, 'create'));
        notify.showSuccess('Physician created successfully');
      }
      onClose();
    } catch (error) {
      console.error('Failed to save physician:', error);
      // The form keeps what was typed.
      notify.showError(errorText(error, editing ? 'Failed to update physician' : 'Failed to create physician'));
    } finally {
      setSaving(false);
    }
  });

  const footer = (
    <>
      <Button variant="secondary" disabled={saving} onClick={onClose}>
        Cancel
      </Button>
      <Button type="submit" form="physician-drawer-form" disabled={saving}>
        {saving ? 'Saving...' : 'Save Physician'}
      </Button>
    </>
  );

  return (
    <Drawer open={open} title={editing ? 'Edit Referring Physician' : 'Add Referring Physician'} onClose={onClose} footer={footer}>
      <form id="physician-drawer-form" noValidate onSubmit={(event) => void submit(event)} className="flex flex-col gap-5">
        <FormRow label="Physician Name" required error={errors.name?.message}>
          {({ id, describedBy, invalid }) => (
            <Input id={id} aria-describedby={describedBy} aria-invalid={invalid} placeholder="e.g. Dr. Jane Doe" {...form.register('name')} />
          )}
        </FormRow>
        <FormRow label="Sub-specialty">
          {({ id }) => <Input id={id} placeholder="e.g. Neurology, Oncology" {...form.register('sub_specialty')} />}
        </FormRow>
        <FormRow label="General Notes">
          {({ id }) => (
            <textarea
              id={id}
              rows={4}
              placeholder="Enter general preferences, contact info, or instructions..."
              className={cn(controlClass, 'h-auto resize-y py-2 leading-relaxed')}
              {...form.register('general_notes')}
            />
          )}
        </FormRow>
        <div role="group" aria-labelledby="study-level-notes" className="flex flex-col gap-3 rounded-card border border-line p-4">
          <div className="flex items-start justify-between gap-3">
            <div>
              <h3 id="study-level-notes" className="text-caption font-semibold text-fg">
                Study-Level Notes
              </h3>
              <p className="mt-0.5 text-caption text-muted">Specify instructions for specific modalities or study types.</p>
            </div>
            <span className="shrink-0 rounded-full bg-surface-2 px-2 py-0.5 text-[0.6875rem] font-medium uppercase tracking-wide text-muted">
              Optional
            </span>
          </div>
          {rows.fields.map((row, index) => (
            <div key={row.id} role="group" aria-label={`Study note ${index + 1}`} className="flex items-end gap-2">
              <div className="flex w-2/5 min-w-0 flex-col gap-1">
                <label htmlFor={`study-note-study-${row.id}`} className="text-caption text-muted">
                  Study Type
                </label>
                <Controller
                  control={form.control}
                  name={`study_notes.${index}.study_fk`}
                  render={({ field }) => (
                    <StudyPicker id={`study-note-study-${row.id}`} value={field.value} onChange={field.onChange} placeholder="Select..." disabled={saving} />
                  )}
                />
              </div>
              <div className="flex min-w-0 flex-1 flex-col gap-1">
                <label htmlFor={`study-note-text-${row.id}`} className="text-caption text-muted">
                  Note
                </label>
                <Input id={`study-note-text-${row.id}`} placeholder="e.g. Include contrast..." {...form.register(`study_notes.${index}.note`)} />
              </div>
              <Tooltip content="Remove study note">
                <IconButton label="Remove study note" className="shrink-0 hover:text-danger" onClick={() => rows.remove(index)}>
                  <X size={16} />
                </IconButton>
              </Tooltip>
            </div>
          ))}
          <div>
            <Button variant="secondary" size="sm" onClick={() => rows.append({ study_fk: null, note: '' })}>
              <Plus size={14} />
              Add Study Note
            </Button>
          </div>
        </div>
      </form>
    </Drawer>
  );
}
