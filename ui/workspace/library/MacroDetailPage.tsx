/** The route "/macros/:id": one macro with its wording, studies and status, and the actions on it. */
import { useEffect, useState, type ReactNode } from 'react';
import { useNavigate, useParams } from 'react-router';
import { AlertCircle, ArrowLeft, BookText, CircleCheck, CircleOff, Pencil, RotateCcw, Trash2 } from 'lucide-react';
import { useDialog } from '../../core/app/DialogProvider';
import { useNotification } from '../../core/app/NotificationProvider';
import { useAppStore } from '../../core/app/useAppStore';
import type { Macro } from '../../core/records/types';
import { formatRelativeTime } from '../../core/records/time';
import { Button, Spinner, cn } from '../../core/ui';
import { useMacrosStore } from '../../services/macros';
import { EditMacroDialog } from './macros/EditMacroDialog';
import { confirmMacroDelete } from './macros/confirmMacroDelete';
import { errorText } from './macros/errorText';
import { parseMacroId } from './macros/macroForm';

type Outcome = { kind: 'failed'; message: string } | { kind: 'ready'; macro: Macro };
type Loaded = { kind: 'loading' } | Outcome;

/** What was loaded, for which macro and which attempt. */
interface Result {
  id: number;
  attempt: number;
  outcome: Outcome;
}

function Card({ title, children, className }: { title: string; children: ReactNode; className?: string }) {
  return (
    <section aria-label={title} className={cn('rounded-card border border-line bg-surface p-5 shadow-card', className)}>
      <h3 className="mb-3 text-caption font-semibold uppercase tracking-wide text-muted">{title}</h3>
      {children}
    </section>
  );
}

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex min-h-[60vh] flex-col items-center justify-center gap-3 p-8 text-center">{children}</div>;
}

function InfoRow({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex items-baseline justify-between gap-3 py-1.5">
      <dt className="text-caption text-muted">{label}</dt>
      <dd className="truncate text-body">{value}</dd>
    </div>
  );
}

export default function MacroDetailPage() {
  const { id: idText } = useParams();
  const id = parseMacroId(idText);
  const navigate = useNavigate();
  const setSection = useAppStore((s) => s.setCurrentSection);
  const getMacroById = useMacrosStore((s) => s.getMacroById);
  const deactivateMacro = useMacrosStore((s) => s.deactivateMacro);
  const activateMacro = useMacrosStore((s) => s.activateMacro);
  const dialogs = useDialog();
  const notify = useNotification();
  const [attempt, setAttempt] = useState(0);
  const [result, setResult] = useState<Result | null>(null);
  const [busy, setBusy] = useState<'deleting' | 'activating' | null>(null);
  const [editing, setEditing] = useState(false);

  useEffect(() => {
    if (id === null) return;
    let live = true;
    getMacroById(id)
      .then((macro) => live && setResult({ id, attempt, outcome: { kind: 'ready', macro } }))
      .catch((error: unknown) => live && setResult({ id, attempt, outcome: { kind: 'failed', message: errorText(error, 'Macro not found') } }));
    return () => {
      live = false;
    };
  }, [id, attempt, getMacroById]);

  const reload = () => setAttempt((n) => n + 1);
  // A reload keeps the macro on screen until the new copy arrives; a failed one is retried from scratch.
  const current = result !== null && result.id === id ? result : null;
  const loaded: Loaded =
    current === null || (current.attempt !== attempt && current.outcome.kind === 'failed') ? { kind: 'loading' } : current.outcome;

  const backToMacros = () => {
    setSection('library_macros');
    void navigate('/');
  };

  if (id === null)
    return (
      <Centered>
        <AlertCircle size={32} className="text-danger" />
        <h2 className="text-title font-semibold">Invalid macro ID</h2>
        <Button variant="secondary" onClick={backToMacros}>
          <ArrowLeft size={16} />
          Back to Macros
        </Button>
      </Centered>
    );

  if (loaded.kind === 'loading')
    return (
      <Centered>
        <Spinner size={28} className="text-accent" />
        <p role="status" className="text-muted">
          Loading macro details...
        </p>
      </Centered>
    );

  if (loaded.kind === 'failed')
    return (
      <Centered>
        <AlertCircle size={32} className="text-danger" />
        <p className="max-w-md text-body">{loaded.message}</p>
        <div className="flex gap-2">
          <Button variant="secondary" onClick={backToMacros}>
            <ArrowLeft size={16} />
            Back to Macros
          </Button>
          <Button onClick={reload}>
            <RotateCcw size={16} />
            Retry
          </Button>
        </div>
      </Centered>
    );

  const { macro } = loaded;
  const setMacro = (next: Macro) => setResult({ id: macro.id, attempt, outcome: { kind: 'ready', macro: next } });

  const remove = async () => {
    if (!(await confirmMacroDelete(dialogs, macro.pathology))) return;
    setBusy('deleting');
    // Shown as inactive at once; put back if the server refuses.
    setMacro({ ...macro, is_active: false });
    try {
      await deactivateMacro(macro.id);
      notify.showSuccess('Macro deleted successfully');
      backToMacros();
    } catch (error) {
      setMacro(macro);
      notify.showError(errorText(error, 'Failed to delete macro'));
    } finally {
      setBusy(null);
    }
  };

  const activate = async () => {
    setBusy('activating');
    setMacro({ ...macro, is_active: true });
    try {
      await activateMacro(macro.id);
      notify.showSuccess('Macro activated successfully');
      reload();
    } catch (error) {
      setMacro(macro);
      notify.showError(errorText(error, 'Failed to activate macro'));
    } finally {
      setBusy(null);
    }
  };

  // System macros belong to everyone; the service refuses changes to them.
  const editable = !macro.is_system_macro;
  let statusAction: ReactNode = null;
  if (editable && busy === 'deleting')
    statusAction = (
      <Button variant="destructive" busy>
        Deleting...
      </Button>
    );
  else if (editable && busy === 'activating')
    statusAction = <Button busy>Activating...</Button>;
  else if (editable && macro.is_active)
    statusAction = (
      <Button variant="destructive" onClick={() => void remove()}>
        <Trash2 size={16} />
        Delete
      </Button>
    );
  else if (editable)
    statusAction = (
      <Button onClick={() => void activate()}>
        <CircleCheck size={16} />
        Activate
      </Button>
    );

  return (
    <div className="mx-auto flex w-full max-w-5xl flex-col gap-6 p-6">
      <div>
        <Button variant="ghost" size="sm" className="-ml-2" onClick={backToMacros}>
          <ArrowLeft size={16} />
          Back
        </Button>
      </div>
      <header className="flex flex-wrap items-start justify-between gap-4">
        <div className="flex min-w-0 items-start gap-3">
          <div className="flex h-11 w-11 shrink-0 items-center justify-center rounded-full bg-accent-soft text-accent">
            <BookText size={20} />
          </div>
          <div className="min-w-0">
            <h2 className="break-words text-display font-semibold leading-tight">{macro.pathology}</h2>
            <p className="mt-1 text-muted">Macro Details</p>
          </div>
        </div>
        {editable && (
          <div className="flex shrink-0 gap-2">
            <Button variant="secondary" disabled={busy !== null} onClick={() => setEditing(true)}>
              <Pencil size={16} />
              Edit
            </Button>
            {statusAction}
          </div>
        )}
      </header>
      <div className="grid gap-6 lg:grid-cols-3">
        <div className="flex flex-col gap-6 lg:col-span-2">
          <Card title="Standard Description">
            <p className="whitespace-pre-wrap break-words text-body leading-relaxed">{macro.standard_description}</p>
          </Card>
          <Card title="Associated Studies">
            {macro.studies.length === 0 ? (
              <p className="text-muted">No studies associated with this macro</p>
            ) : (
              <ul className="flex flex-col divide-y divide-line">
                {macro.studies.map((study) => (
                  <li key={study.id} className="flex items-center justify-between gap-3 py-2">
                    <span className="text-body">{study.study_name}</span>
                    <span className="rounded-full bg-surface-2 px-2 py-0.5 text-caption font-medium text-muted">{study.modality}</span>
                  </li>
                ))}
              </ul>
            )}
          </Card>
        </div>
        <div className="flex flex-col gap-6">
          <Card title="Status">
            <span
              className={cn(
                'inline-flex items-center gap-1.5 rounded-full px-2.5 py-1 text-caption font-semibold',
                macro.is_active ? 'bg-accent-soft text-success' : 'bg-surface-2 text-muted',
              )}
            >
              {macro.is_active ? <CircleCheck size={14} /> : <CircleOff size={14} />}
              {macro.is_active ? 'Active' : 'Inactive'}
            </span>
          </Card>
          <Card title="Information">
            <dl className="divide-y divide-line">
              <InfoRow label="Created" value={formatRelativeTime(macro.created_at)} />
              <InfoRow label="Last Updated" value={formatRelativeTime(macro.updated_at)} />
              <InfoRow label="User ID" value={`${macro.user_id.slice(0, 8)}...`} />
            </dl>
          </Card>
        </div>
      </div>
      <EditMacroDialog
        macro={macro}
        open={editing}
        onOpenChange={setEditing}
        // The saved macro comes back from the service; the store has fetched its list again.
        onSaved={setMacro}
      />
    </div>
  );
}
