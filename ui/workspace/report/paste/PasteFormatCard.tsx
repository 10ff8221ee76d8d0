/**
 * The "Paste format" settings card: the paste profiles, the options of the one being edited,
 * which one copies use, and a side-by-side preview of the report (or a sample) as plain and rich
 * text under the options being edited.
 */
import { Check, Plus, Trash2 } from 'lucide-react';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { Button, Input, Select, cn } from '../../../core/ui';
import { profileNameProblem, useSafeCopyStore } from '../../../services/safeCopy';
import { isBuiltIn, previewForPaste, type PasteProfile } from './pasteFormat';

export const SAMPLE_REPORT = [
  'CT abdomen and pelvis with contrast',
  'CLINICAL INDICATION:',
  'Right flank pain.',
  'FINDINGS:',
  'Kidneys: A **6 mm calculus** in the right distal ureter with mild hydronephrosis.',
  '- The left kidney is normal.',
  'IMPRESSION:',
  '6 mm right distal ureteric calculus',
].join('\n');

const HEADING_OPTIONS = [
  { value: 'as-typed', label: 'As typed' },
  { value: 'upper', label: 'UPPER CASE' },
  { value: 'bold', label: 'Bold' },
];
const BULLET_OPTIONS = [
  { value: 'none', label: 'No bullets' },
  { value: '•', label: '• Dot' },
  { value: '-', label: '- Dash' },
  { value: '*', label: '* Asterisk' },
];
const LINE_ENDING_OPTIONS = [
  { value: 'lf', label: 'LF (Linux, macOS)' },
  { value: 'crlf', label: 'CRLF (Windows)' },
];
const BOLD_OPTIONS = [
  { value: 'remove', label: 'Removed' },
  { value: 'keep', label: 'Kept (**bold**)' },
];

function Option({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-caption font-medium text-fg">{label}</span>
      {children}
    </div>
  );
}

function Toggle({ label, checked, onChange }: { label: string; checked: boolean; onChange(checked: boolean): void }) {
  return (
    <label className="flex cursor-pointer items-center gap-2 text-body text-fg">
      <input type="checkbox" className="h-4 w-4 accent-[var(--qf-accent)]" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      {label}
    </label>
  );
}

export interface PasteFormatCardProps {
  /** The report to preview; a sample report when absent. */
  reportText?: string;
  className?: string;
}

export function PasteFormatCard({ reportText, className }: PasteFormatCardProps) {
  const settings = useSafeCopyStore((s) => s.settings);
  const loaded = useSafeCopyStore((s) => s.loaded);
  const busy = useSafeCopyStore((s) => s.isLoading);
  useEffect(() => {
    if (!loaded) void useSafeCopyStore.getState().load();
  }, [loaded]);

  // The profile being edited: the one picked here, else the active one.
  const [picked, setPicked] = useState<string | null>(null);
  const stored =
    settings.profiles.find((p) => p.name === picked) ?? settings.profiles.find((p) => p.name === settings.activeProfile) ?? settings.profiles[0];
  const editing = stored.name;
  const setEditing = setPicked;
  // Edits apply to the stored profile they started from; another profile or a new stored state starts afresh.
  const [edit, setEdit] = useState<{ base: PasteProfile; value: PasteProfile } | null>(null);
  const draft = edit !== null && edit.base === stored ? edit.value : stored;
  const setDraft = (value: PasteProfile) => setEdit({ base: stored, value });
  const [creating, setCreating] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const dirty = JSON.stringify(draft) !== JSON.stringify(stored);
  const preview = useMemo(() => previewForPaste(reportText?.trim() ? reportText : SAMPLE_REPORT, draft), [reportText, draft]);
  const change = (changes: Partial<PasteProfile>) => setDraft({ ...draft, ...changes });

  const attempt = async (work: () => Promise<void>) => {
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : 'Failed to save paste format');
    }
  };

  const createProblem = creating === null ? null : profileNameProblem(creating, settings.profiles);
  const create = () =>
    attempt(async () => {
      if (creating === null || createProblem) return;
      const name = creating.trim();
      await useSafeCopyStore.getState().saveProfile({ ...draft, name });
      setCreating(null);
      setEditing(name);
    });

  return (
    <section className={cn('rounded-card border border-line bg-surface p-5 shadow-card', className)} aria-label="Paste format">
      <h3 className="text-body font-semibold text-fg">Paste format</h3>
      <p className="mt-1 text-caption text-muted">How a copied report is laid out for the system you paste it into. Copy uses the active profile.</p>

      <div className="mt-4 flex flex-wrap items-center gap-2" role="radiogroup" aria-label="Paste profiles">
        {settings.profiles.map((profile) => (
          <button
            key={profile.name}
            type="button"
            role="radio"
            aria-checked={profile.name === editing}
            onClick={() => setEditing(profile.name)}
            className={cn(
              'inline-flex items-center gap-1.5 rounded-full border px-3 py-1 text-caption font-medium transition-colors',
              profile.name === editing ? 'border-accent bg-accent-soft text-accent' : 'border-line bg-surface-2 text-fg hover:border-accent',
            )}
          >
            {profile.name === settings.activeProfile && <Check size={13} aria-label="Active" />}
            {profile.name}
          </button>
        ))}
        {creating === null ? (
          <Button variant="ghost" size="sm" onClick={() => setCreating('')}>
            <Plus size={14} aria-hidden />
            New profile
          </Button>
        ) : (
          <form
            className="flex items-center gap-2"
            onSubmit={(event) => {
              event.preventDefault();
              void create();
            }}
          >
            <Input
              aria-label="Profile name"
              autoFocus
              placeholder="Profile name"
              value={creating}
              aria-invalid={creating !== '' && createProblem !== null}
              onChange={(event) => setCreating(event.target.value)}
              className="h-8 w-44"
            />
            <Button size="sm" type="submit" disabled={createProblem !== null || busy}>
              Create
            </Button>
            <Button variant="ghost" size="sm" onClick={() => setCreating(null)}>
              Cancel
            </Button>
          </form>
        )}
      </div>
      {creating !== null && creating !== '' && createProblem && <p className="mt-1 text-caption text-danger">{createProblem}</p>}

      <div className="mt-5 grid grid-cols-2 gap-4 md:grid-cols-3" aria-label={`Options of ${draft.name}`} role="group">
        <Option label="Format">
          <Select
            value={draft.kind}
            onValueChange={(kind) => change({ kind: kind as PasteProfile['kind'] })}
            options={[
              { value: 'plain', label: 'Plain text' },
              { value: 'rich', label: 'Rich text (HTML)' },
            ]}
          />
        </Option>
        <Option label="Headings">
          <Select value={draft.headings} onValueChange={(headings) => change({ headings: headings as PasteProfile['headings'] })} options={HEADING_OPTIONS} />
        </Option>
        <Option label="Bullets">
          <Select value={draft.bullets} onValueChange={(bullets) => change({ bullets: bullets as PasteProfile['bullets'] })} options={BULLET_OPTIONS} />
        </Option>
        <Option label="Bold markers in plain text">
          <Select value={draft.keepBoldMarkers ? 'keep' : 'remove'} onValueChange={(value) => change({ keepBoldMarkers: value === 'keep' })} options={BOLD_OPTIONS} />
        </Option>
        <Option label="Line endings">
          <Select value={draft.lineEnding} onValueChange={(lineEnding) => change({ lineEnding: lineEnding as PasteProfile['lineEnding'] })} options={LINE_ENDING_OPTIONS} />
        </Option>
        <div className="flex flex-col justify-end gap-2">
          <Toggle label="Colon after headings" checked={draft.headingColon} onChange={(headingColon) => change({ headingColon })} />
          <Toggle label="Blank line between sections" checked={draft.blankLineBetweenSections} onChange={(blankLineBetweenSections) => change({ blankLineBetweenSections })} />
        </div>
      </div>

      <div className="mt-5 grid grid-cols-2 gap-3">
        <figure className="min-w-0">
          <figcaption className="mb-1 text-caption font-medium text-muted">Plain text</figcaption>
          <pre data-testid="paste-preview-plain" className="max-h-64 overflow-auto whitespace-pre-wrap rounded-control border border-line bg-surface-2 p-3 font-mono text-caption text-fg">
            {preview.plain}
          </pre>
        </figure>
        <figure className="min-w-0">
          <figcaption className="mb-1 text-caption font-medium text-muted">Rich text</figcaption>
          <div
            data-testid="paste-preview-rich"
            className="max-h-64 overflow-auto rounded-control border border-line bg-white p-3 text-caption text-black"
            // The formatter escapes all report text; the markup is its own.
            dangerouslySetInnerHTML={{ __html: preview.html }}
          />
        </figure>
      </div>

      {error && (
        <p role="alert" className="mt-3 text-caption text-danger">
          {error}
        </p>
      )}

      <div className="mt-4 flex flex-wrap items-center gap-2">
        <Button size="sm" disabled={!dirty || busy} busy={busy && dirty} onClick={() => void attempt(() => useSafeCopyStore.getState().saveProfile(draft, stored.name))}>
          Save changes
        </Button>
        {dirty && (
          <Button variant="ghost" size="sm" onClick={() => setDraft(stored)}>
            Discard
          </Button>
        )}
        <span className="flex-1" />
        {!isBuiltIn(stored.name) && (
          <Button variant="ghost" size="sm" disabled={busy} onClick={() => void attempt(() => useSafeCopyStore.getState().deleteProfile(stored.name))}>
            <Trash2 size={14} aria-hidden />
            Delete profile
          </Button>
        )}
        <Button
          variant="secondary"
          size="sm"
          disabled={busy || (stored.name === settings.activeProfile && settings.chosen)}
          onClick={() => void attempt(() => useSafeCopyStore.getState().setActiveProfile(stored.name))}
        >
          {stored.name === settings.activeProfile && settings.chosen ? 'Active profile' : 'Use for copying'}
        </Button>
      </div>
    </section>
  );
}
