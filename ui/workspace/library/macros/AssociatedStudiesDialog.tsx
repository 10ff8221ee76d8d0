/** The studies a macro is tied to, loaded when the dialog opens. */
import { useEffect, useState } from 'react';
import { AlertCircle, Layers } from 'lucide-react';
import type { Study } from '../../../core/records/types';
import { Button, Dialog, Spinner } from '../../../core/ui';
import { useMacrosStore } from '../../../services/macros';
import { errorText } from './errorText';

export interface AssociatedStudiesDialogProps {
  /** The macro whose studies are shown; null keeps the dialog closed. */
  macro: { id: number; pathology: string } | null;
  onClose(): void;
}

type Outcome = { kind: 'failed'; message: string } | { kind: 'ready'; studies: Study[] };
type Studies = { kind: 'loading' } | Outcome;

export function AssociatedStudiesDialog({ macro, onClose }: AssociatedStudiesDialogProps) {
  const getMacroById = useMacrosStore((s) => s.getMacroById);
  const [attempt, setAttempt] = useState(0);
  const [result, setResult] = useState<{ key: string; outcome: Outcome } | null>(null);
  const macroId = macro?.id ?? null;
  const key = `${macroId}|${attempt}`;

  useEffect(() => {
    if (macroId === null) return;
    let live = true;
    getMacroById(macroId)
      .then((detail) => live && setResult({ key, outcome: { kind: 'ready', studies: detail.studies } }))
      .catch((error: unknown) => live && setResult({ key, outcome: { kind: 'failed', message: errorText(error, 'Failed to load macro details') } }));
    return () => {
      live = false;
    };
  }, [macroId, key, getMacroById]);

  const studies: Studies = result?.key === key ? result.outcome : { kind: 'loading' };

  let body;
  if (studies.kind === 'loading')
    body = (
      <div role="status" className="flex items-center justify-center gap-2 py-8 text-muted">
        <Spinner size={16} />
        Loading studies...
      </div>
    );
  else if (studies.kind === 'failed')
    body = (
      <div className="flex flex-col items-center gap-3 py-6 text-center">
        <AlertCircle size={24} className="text-danger" />
        <p className="text-body">{studies.message}</p>
        <Button variant="secondary" size="sm" onClick={() => setAttempt((n) => n + 1)}>
          Retry
        </Button>
      </div>
    );
  else if (studies.studies.length === 0)
    body = (
      <div className="flex flex-col items-center gap-1 py-8 text-center">
        <Layers size={24} className="mb-1 text-muted" />
        <p className="font-medium">No studies associated</p>
        <p className="text-caption text-muted">This macro is not associated with any studies</p>
      </div>
    );
  else
    body = (
      <ul className="max-h-80 divide-y divide-line overflow-y-auto rounded-control border border-line">
        {studies.studies.map((study) => (
          <li key={study.id} className="flex items-center justify-between gap-3 px-3 py-2.5">
            <span className="text-body">{study.study_name}</span>
            <span className="rounded-full bg-accent-soft px-2 py-0.5 text-caption font-semibold text-accent">{study.modality}</span>
          </li>
        ))}
      </ul>
    );

  return (
    <Dialog
      open={macro !== null}
      onOpenChange={(open) => !open && onClose()}
      title="Associated Studies"
      description={macro ? `Studies associated with "${macro.pathology}"` : undefined}
      footer={
        <Button variant="secondary" onClick={onClose}>
          Close
        </Button>
      }
    >
      {body}
    </Dialog>
  );
}
