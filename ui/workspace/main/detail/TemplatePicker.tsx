/** The header's "Template:" picker: the template choices with a search box. */
import { ChevronDown } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { cn } from '../../../core/ui';
import { filterTemplateChoices, type TemplateChoice } from '../../../services/templates';

export interface TemplatePickerProps {
  choices: TemplateChoice[];
  loading: boolean;
  currentId: number | null;
  currentName: string | null;
  disabled: boolean;
  onChoose(choice: TemplateChoice): void;
}

export function TemplatePicker({ choices, loading, currentId, currentName, disabled, onChoose }: TemplatePickerProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const rootRef = useRef<HTMLDivElement>(null);
  const off = disabled || choices.length === 0;

  useEffect(() => {
    if (!open) return;
    const onMouseDown = (event: MouseEvent) => {
      if (rootRef.current?.contains(event.target as Node)) return;
      setOpen(false);
      setSearch('');
    };
    document.addEventListener('mousedown', onMouseDown);
    return () => document.removeEventListener('mousedown', onMouseDown);
  }, [open]);

  const choose = (choice: TemplateChoice) => {
    setOpen(false);
    setSearch('');
    onChoose(choice);
  };

  const shown = filterTemplateChoices(choices, search);
  return (
    <div ref={rootRef} className="relative flex items-center gap-2 text-caption text-muted">
      <span>Template:</span>
      {loading ? (
        <span className="h-3 w-28 animate-pulse rounded bg-surface-2" aria-label="Loading templates" />
      ) : (
        <button
          type="button"
          aria-haspopup="listbox"
          aria-expanded={open && !off}
          aria-label="Template"
          disabled={off}
          onClick={() => setOpen((value) => !value)}
          className="inline-flex items-center gap-1 whitespace-nowrap rounded-control px-1 text-fg hover:bg-surface-2 disabled:cursor-not-allowed disabled:opacity-60"
        >
          {currentName || 'Unknown'}
          <ChevronDown size={12} aria-hidden />
        </button>
      )}
      {open && !off && (
        <div className="absolute left-16 top-6 z-30 w-72 rounded-card border border-line bg-surface p-2 shadow-card">
          <input
            autoFocus
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="Search templates..."
            className="mb-2 w-full rounded-control border border-line bg-canvas px-2 py-1 text-body text-fg"
          />
          <ul role="listbox" aria-label="Templates" className="max-h-64 overflow-y-auto">
            {shown.length === 0 && <li className="px-2 py-1 text-muted">No templates found</li>}
            {shown.map((choice) => (
              <li
                key={choice.id}
                role="option"
                aria-selected={choice.id === currentId}
                onClick={() => choose(choice)}
                className={cn('cursor-pointer rounded-control px-2 py-1 text-fg hover:bg-surface-2', choice.id === currentId && 'font-medium')}
              >
                {choice.name}
                {choice.id === currentId && ' (current)'}
                {choice.modality && <span className="text-muted"> ({choice.modality})</span>}
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
