/** The detail page's "Edit Macro" dialog: pathology, wording and studies. */
import { useEffect, useState } from 'react';
import { Controller, useForm } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { useNotification } from '../../../core/app/NotificationProvider';
import type { Macro } from '../../../core/records/types';
import { Button, Dialog, Field, Input, cn, controlClass } from '../../../core/ui';
import { buildMacroWrite, useMacrosStore } from '../../../services/macros';
import { StudyMultiPicker } from '../pickers/StudyMultiPicker';
import { errorText } from './errorText';
import { macroEditSchema, type MacroEditValues } from './macroForm';

export interface EditMacroDialogProps {
  macro: Macro;
  open: boolean;
  onOpenChange(open: boolean): void;
  onSaved(macro: Macro): void;
}

const valuesOf = (macro: Macro): MacroEditValues => ({
  pathology: macro.pathology,
  standard_description: macro.standard_description,
  study_ids: macro.studies.map((study) => study.id),
});

export function EditMacroDialog({ macro, open, onOpenChange, onSaved }: EditMacroDialogProps) {
  const notify = useNotification();
  const updateMacro = useMacrosStore((s) => s.updateMacro);
  const [saving, setSaving] = useState(false);
  const form = useForm<MacroEditValues>({ resolver: zodResolver(macroEditSchema), defaultValues: valuesOf(macro) });
  const { errors } = form.formState;

  // Each opening starts from the macro as it is now.
  useEffect(() => {
    if (open) form.reset(valuesOf(macro));
  }, [open, macro, form]);

  const submit = form.handleSubmit(async (values) => {
    setSaving(true);
    try {
      const saved = await updateMacro(macro.id, buildMacroWrite(values));
      notify.showSuccess('Macro updated successfully');
      onOpenChange(false);
      onSaved(saved);
    } catch (error) {
      // What was typed stays in the dialog, so the user can try again.
      notify.showError(errorText(error, 'Failed to update macro'));
    } finally {
      setSaving(false);
    }
  });

  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !saving && onOpenChange(next)}
      title="Edit Macro"
      footer={
        <>
          <Button variant="secondary" disabled={saving} onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="submit" form="edit-macro-form" disabled={saving}>
            {saving ? 'Saving...' : 'Update'}
          </Button>
        </>
      }
    >
      <form id="edit-macro-form" noValidate onSubmit={(event) => void submit(event)} className="flex flex-col gap-4">
        <Field label="Pathology" error={errors.pathology?.message}>
          {({ id, describedBy, invalid }) => (
            <Input id={id} aria-describedby={describedBy} aria-invalid={invalid} placeholder="Enter pathology name" {...form.register('pathology')} />
          )}
        </Field>
        <Field label="Standard Description" error={errors.standard_description?.message}>
          {({ id, describedBy, invalid }) => (
            <textarea
              id={id}
              rows={6}
              aria-describedby={describedBy}
              aria-invalid={invalid}
              placeholder="Enter standard description text"
              className={cn(controlClass, 'h-auto resize-y py-2 leading-relaxed')}
              {...form.register('standard_description')}
            />
          )}
        </Field>
        <Field label="Associated Studies" hint="Select studies to associate with this macro (optional)">
          {({ id }) => (
            <Controller
              control={form.control}
              name="study_ids"
              render={({ field }) => <StudyMultiPicker id={id} value={field.value} onChange={field.onChange} disabled={saving} />}
            />
          )}
        </Field>
      </form>
    </Dialog>
  );
}
