/** The drawer that creates, edits or shows one template. */
import { Check, Copy } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Controller, useForm } from 'react-hook-form';
import { useNotification } from '../../../core/app/NotificationProvider';
import { Button, IconButton, Input, Spinner, Tooltip, cn } from '../../../core/ui';
import {
  defaultTemplateDocument,
  emitTemplatesUpdated,
  templateService,
  type TemplateDocument,
  type TemplateWithDocument,
} from '../../../services/templates';
import { Drawer } from '../common/Drawer';
import { PhysicianPicker } from '../pickers/PhysicianPicker';
import { StudyPicker } from '../pickers/StudyPicker';
import { TemplateContentEditor } from './TemplateContentEditor';
import { EMPTY_TEMPLATE_FORM, buildTemplateWrite, firstSaveProblem, formFromTemplate, type TemplateFormValues } from './templateForm';
import { failureText } from './templateLibrary';

export type DrawerMode = 'create' | 'edit' | 'preview';

export interface DrawerTarget {
  mode: DrawerMode;
  id?: number;
  /** A new number for every opening, so that each one starts from a fresh form. */
  opening?: number;
}

const TITLES: Record<DrawerMode, string> = {
  create: 'Create New Template',
  edit: 'Edit Template',
  preview: 'Preview Template',
};

function FieldRow({ label, htmlFor, required, optional, children }: { label: string; htmlFor?: string; required?: boolean; optional?: boolean; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={htmlFor} className="text-caption font-medium text-fg">
        {label}
        {required && (
          <span className="ml-0.5 text-danger" aria-hidden="true">
            *
          </span>
        )}
        {optional && <span className="ml-1 font-normal text-muted">(Optional)</span>}
      </label>
      {children}
    </div>
  );
}

function IdRow({ id }: { id: number }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(String(id));
    } catch (error) {
      console.error('Failed to copy ID:', error);
      return;
    }
    setCopied(true);
    timer.current = setTimeout(() => setCopied(false), 1000);
  };
  return (
    <FieldRow label="Template ID" htmlFor="template-id">
      <div className="flex gap-2">
        <Input id="template-id" readOnly value={String(id)} className="font-mono text-muted" />
        <Tooltip content="Copy ID">
          <IconButton label="Copy ID" className="h-10 w-10 shrink-0 border border-line" onClick={() => void copy()}>
            {copied ? <Check size={16} className="text-success" /> : <Copy size={16} />}
          </IconButton>
        </Tooltip>
      </div>
    </FieldRow>
  );
}

export interface TemplateDrawerProps {
  open: boolean;
  /** What the drawer shows; it stays while the drawer slides out. */
  target: DrawerTarget | null;
  onClose(): void;
  onSaved(): void;
}

export function TemplateDrawer({ open, target, onClose, onSaved }: TemplateDrawerProps) {
  if (!target) return null;
  return <TemplateDrawerSession key={target.opening ?? 0} open={open} target={target} onClose={onClose} onSaved={onSaved} />;
}

type Loaded = { state: 'loading' } | { state: 'ready'; template: TemplateWithDocument | null } | { state: 'failed' };

/** One opening of the drawer: its load, its form and its save. */
function TemplateDrawerSession({ open, target, onClose, onSaved }: TemplateDrawerProps & { target: DrawerTarget }) {
  const notify = useNotification();
  const readOnly = target.mode === 'preview';
  const needsLoad = target.mode !== 'create' && target.id !== undefined;
  const [loaded, setLoaded] = useState<Loaded>(needsLoad ? { state: 'loading' } : { state: 'ready', template: null });
  const { register, control, getValues, reset } = useForm<TemplateFormValues>({ defaultValues: EMPTY_TEMPLATE_FORM });
  const [startDoc] = useState(defaultTemplateDocument);
  const doc = useRef<TemplateDocument>(startDoc);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!needsLoad || target.id === undefined) return;
    let live = true;
    templateService
      .getTemplate(target.id)
      .then((template) => {
        if (!live) return;
        doc.current = template.structure;
        reset(formFromTemplate(template));
        setLoaded({ state: 'ready', template });
      })
      .catch((error: unknown) => {
        if (!live) return;
        console.error('Failed to load template:', error);
        notify.showError(failureText(error, 'Failed to load template'));
        // Nothing was loaded that could be edited or shown; saving the empty form would overwrite the template.
        setLoaded({ state: 'failed' });
        onClose();
      });
    return () => {
      live = false;
    };
    // The session loads once: its target never changes (a new opening is a new session).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const save = async () => {
    if (saving || readOnly || loaded.state !== 'ready') return;
    const values = getValues();
    const problem = firstSaveProblem(values);
    if (problem) {
      notify.showWarning(problem);
      return;
    }
    setSaving(true);
    try {
      const record = buildTemplateWrite(values, doc.current);
      if (target.mode === 'edit' && target.id !== undefined) await templateService.updateTemplate(target.id, record);
      else await templateService.createTemplate(record);
    } catch (error) {
      console.error('Failed to save template:', error);
      notify.showError(failureText(error, 'Failed to save template'));
      setSaving(false);
      return;
    }
    setSaving(false);
    onSaved();
    await emitTemplatesUpdated('TemplateManager: Failed to emit templates-updated event:');
  };

  const footer = readOnly ? (
    <Button variant="secondary" onClick={onClose}>
      Close
    </Button>
  ) : (
    <>
      <Button variant="secondary" onClick={onClose} disabled={saving}>
        Cancel
      </Button>
      <Button onClick={() => void save()} busy={saving} disabled={loaded.state !== 'ready'}>
        {saving ? 'Saving...' : 'Save Template'}
      </Button>
    </>
  );

  let body: ReactNode;
  if (loaded.state === 'loading')
    body = (
      <div role="status" className="flex h-64 flex-col items-center justify-center gap-3 text-muted">
        <Spinner size={24} className="text-accent" />
        <p>Loading template...</p>
      </div>
    );
  else if (loaded.state === 'failed') body = null;
  else
    body = (
      <form
        className="flex flex-col gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        {target.mode === 'edit' && target.id !== undefined && <IdRow id={target.id} />}
        <FieldRow label="Template Name" htmlFor="template-name" required>
          <Input id="template-name" placeholder="e.g., CT Brain Plain" readOnly={readOnly} {...register('name')} />
        </FieldRow>
        <FieldRow label="Study" htmlFor="template-study" required>
          <Controller
            control={control}
            name="study_fk"
            render={({ field }) => <StudyPicker id="template-study" value={field.value} onChange={field.onChange} disabled={readOnly} />}
          />
        </FieldRow>
        <FieldRow label="Description" htmlFor="template-description" required>
          <Input id="template-description" placeholder="Enter description" readOnly={readOnly} {...register('description')} />
        </FieldRow>
        <FieldRow label="Protocol" htmlFor="template-protocol" optional>
          <Input id="template-protocol" placeholder="Enter protocol information" readOnly={readOnly} {...register('protocol')} />
        </FieldRow>
        <FieldRow label="Referring Physician" htmlFor="template-physician" optional>
          <Controller
            control={control}
            name="referring_physician_fk"
            render={({ field }) => (
              <PhysicianPicker id="template-physician" value={field.value} onChange={field.onChange} disabled={readOnly} />
            )}
          />
        </FieldRow>
        <FieldRow label="Template Content" htmlFor="template-content" required>
          <TemplateContentEditor
            id="template-content"
            initialValue={loaded.template?.structure ?? startDoc}
            onChange={(next) => (doc.current = next)}
            readOnly={readOnly}
          />
        </FieldRow>
      </form>
    );

  return (
    <Drawer open={open && loaded.state !== 'failed'} title={TITLES[target.mode]} onClose={onClose} footer={footer}>
      <div className={cn(readOnly && '[&_input]:cursor-default')}>{body}</div>
    </Drawer>
  );
}
