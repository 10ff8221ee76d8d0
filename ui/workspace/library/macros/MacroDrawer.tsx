/** The macro drawer: create a macro, edit one of the user's own, or preview a system macro. */
import { useEffect, useState } from 'react';
import { Controller, useForm, useWatch } from 'react-hook-form';
import { zodResolver } from '@hookform/resolvers/zod';
import { Check, Copy } from 'lucide-react';
import { useNotification } from '../../../core/app/NotificationProvider';
import type { Macro } from '../../../core/records/types';
import { Button, IconButton, Input, Spinner, Tooltip, cn, controlClass } from '../../../core/ui';
import { buildMacroWrite, useMacrosStore } from '../../../services/macros';
import { Drawer } from '../common/Drawer';
import { PhysicianPicker } from '../pickers/PhysicianPicker';
import { StudyMultiPicker } from '../pickers/StudyMultiPicker';
import { FormRow } from './FormRow';
import { errorText } from './errorText';
import { emptyMacroForm, macroFormSchema, type MacroFormValues } from './macroForm';
import { countWords } from './macroListing';

export type MacroDrawerMode = { kind: 'create' } | { kind: 'edit'; id: number } | { kind: 'preview'; id: number };

export interface MacroDrawerProps {
  open: boolean;
  mode: MacroDrawerMode;
  onClose(): void;
  /** Called after a successful save, once the list has been fetched again. */
  onSaved?(): void;
}

const TITLES: Record<MacroDrawerMode['kind'], string> = {
  create: 'Create New Macro',
  edit: 'Edit Macro',
  preview: 'Preview Macro',
};

const valuesOf = (macro: Macro): MacroFormValues => ({
  pathology: macro.pathology,
  standard_description: macro.standard_description,
  study_ids: macro.studies.map((study) => study.id),
  referring_physician_fk: macro.referring_physician_fk ?? null,
});

function CopyIdButton({ id }: { id: number }) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 1000);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = () => {
    navigator.clipboard
      ?.writeText(String(id))
      .then(() => setCopied(true))
      .catch((error: unknown) => console.error('Failed to copy macro ID:', error));
  };
  return (
    <Tooltip content="Copy ID">
      <IconButton label="Copy ID" className="h-8 w-8" onClick={copy}>
        {copied ? <Check size={15} className="text-success" /> : <Copy size={15} />}
      </IconButton>
    </Tooltip>
  );
}

export function MacroDrawer({ open, mode, onClose, onSaved }: MacroDrawerProps) {
  const notify = useNotification();
  const getMacroById = useMacrosStore((s) => s.getMacroById);
  const createMacro = useMacrosStore((s) => s.createMacro);
  const updateMacro = useMacrosStore((s) => s.updateMacro);
  const [loading, setLoading] = useState(mode.kind !== 'create');
  const [saving, setSaving] = useState(false);
  const form = useForm<MacroFormValues>({ resolver: zodResolver(macroFormSchema), defaultValues: emptyMacroForm() });
  const { errors } = form.formState;
  const description = useWatch({ control: form.control, name: 'standard_description' });
  const readOnly = mode.kind === 'preview';
  const macroId = mode.kind === 'create' ? null : mode.id;

  useEffect(() => {
    if (macroId === null) return;
    let live = true;
    getMacroById(macroId)
      .then((macro) => {
        if (!live) return;
        form.reset(valuesOf(macro));
        setLoading(false);
      })
      .catch((error: unknown) => {
        if (!live) return;
        notify.showError(errorText(error, 'Failed to load macro'));
        // Without the macro there is nothing to preview or to edit.
        onClose();
      });
    return () => {
      live = false;
    };
    // One load per opening: the drawer is mounted afresh for each.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [macroId]);

  const submit = form.handleSubmit(async (values) => {
    if (readOnly) return;
    setSaving(true);
    const record = buildMacroWrite(values);
    try {
      if (mode.kind === 'edit') {
        await updateMacro(mode.id, record);
        notify.showSuccess('Macro updated successfully');
      } else {
        await createMacro(record);
        notify.showSuccess('Macro created successfully');
      }
      onSaved?.();
      onClose();
    } catch (error) {
      console.error('Failed to save macro:', error);
      // The form keeps what was typed.
      notify.showError(errorText(error, mode.kind === 'edit' ? 'Failed to update macro' : 'Failed to create macro'));
    } finally {
      setSaving(false);
    }
  });

  const footer = readOnly ? (
    <Button variant="secondary" onClick={onClose}>
      Close
    </Button>
  ) : (
    <>
      <Button variant="secondary" disabled={saving} onClick={onClose}>
        Cancel
      </Button>
      <Button type="submit" form="macro-drawer-form" disabled={saving || loading}>
        {saving ? 'Saving...' : 'Save Macro'}
      </Button>
    </>
  );

  const words = countWords(description ?? '');

  return (
    <Drawer open={open} title={TITLES[mode.kind]} onClose={onClose} footer={footer}>
      {loading ? (
        <div role="status" className="flex items-center justify-center gap-2 py-16 text-muted">
          <Spinner size={18} />
          Loading macro...
        </div>
      ) : (
        <form id="macro-drawer-form" noValidate onSubmit={(event) => void submit(event)} className="flex flex-col gap-5">
          {mode.kind === 'edit' && (
            <FormRow label="Macro ID" aside={<CopyIdButton id={mode.id} />}>
              {({ id }) => <Input id={id} readOnly value={String(mode.id)} className="bg-surface-2 font-mono text-muted" />}
            </FormRow>
          )}
          <FormRow label="Pathology Name" required error={errors.pathology?.message}>
            {({ id, describedBy, invalid }) => (
              <Input
                id={id}
                readOnly={readOnly}
                aria-describedby={describedBy}
                aria-invalid={invalid}
                placeholder="e.g., Pneumonia"
                {...form.register('pathology')}
              />
            )}
          </FormRow>
          <FormRow label="Study Name" required>
            {({ id }) => (
              <Controller
                control={form.control}
                name="study_ids"
                render={({ field }) => <StudyMultiPicker id={id} value={field.value} onChange={field.onChange} disabled={readOnly || saving} />}
              />
            )}
          </FormRow>
          <FormRow label="Referring Physician" optional>
            {({ id }) => (
              <Controller
                control={form.control}
                name="referring_physician_fk"
                render={({ field }) => <PhysicianPicker id={id} value={field.value} onChange={field.onChange} disabled={readOnly || saving} />}
              />
            )}
          </FormRow>
          <FormRow
            label="Macro Content"
            required
            error={errors.standard_description?.message}
            aside={<span className="text-caption tabular-nums text-muted">{`${words} words`}</span>}
          >
            {({ id, describedBy, invalid }) => (
              <textarea
                id={id}
                rows={10}
                readOnly={readOnly}
                aria-describedby={describedBy}
                aria-invalid={invalid}
                placeholder="Enter the full text of the macro here..."
                className={cn(controlClass, 'h-auto resize-y py-2 leading-relaxed')}
                {...form.register('standard_description')}
              />
            )}
          </FormRow>
        </form>
      )}
    </Drawer>
  );
}
