/** Several studies chosen from the catalogue, shown as removable chips, grouped by modality. */
import { useEffect, useRef, useState } from 'react';
import { Check, ChevronDown, Search, X } from 'lucide-react';
import type { Study } from '../../../core/records/types';
import { cn, controlClass } from '../../../core/ui';
import { studyService } from '../../../services/templates';
import { groupStudies, studyChipLabel, toggleStudy } from './studyGroups';

export interface StudyMultiPickerProps {
  value: number[];
  onChange(ids: number[]): void;
  disabled?: boolean;
  id?: string;
  invalid?: boolean;
}

type Catalogue = { state: 'loading' } | { state: 'ready'; studies: Study[] };

function useStudyCatalogue(): Catalogue {
  const [catalogue, setCatalogue] = useState<Catalogue>({ state: 'loading' });
  useEffect(() => {
    let live = true;
    studyService
      .getStudies()
      .then((studies) => live && setCatalogue({ state: 'ready', studies }))
      .catch((error: unknown) => {
        console.error('Failed to fetch studies:', error);
        if (live) setCatalogue({ state: 'ready', studies: [] });
      });
    return () => {
      live = false;
    };
  }, []);
  return catalogue;
}

export function StudyMultiPicker({ value, onChange, disabled = false, id, invalid = false }: StudyMultiPickerProps) {
  const catalogue = useStudyCatalogue();
  const [open, setOpen] = useState(false);
  const [term, setTerm] = useState('');
  const root = useRef<HTMLDivElement>(null);
  const studies = catalogue.state === 'ready' ? catalogue.studies : [];
  const chosen = value.map((studyId) => studies.find((study) => study.id === studyId)).filter((study): study is Study => Boolean(study));
  const groups = groupStudies(studies, term);

  // A click elsewhere or Escape closes the list.
  useEffect(() => {
    if (!open) return;
    const onPointer = (event: MouseEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // The list closes first; the drawer around it stays open.
      event.stopPropagation();
      setOpen(false);
    };
    document.addEventListener('mousedown', onPointer);
    const node = root.current;
    node?.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPointer);
      node?.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const toggle = (studyId: number) => onChange(toggleStudy(value, studyId));

  let list;
  if (catalogue.state === 'loading') list = <p className="px-3 py-4 text-center text-caption text-muted">Loading studies...</p>;
  else if (groups.length === 0)
    list = <p className="px-3 py-4 text-center text-caption text-muted">{term.trim() ? 'No studies found' : 'No studies available'}</p>;
  else
    list = groups.map((group) => (
      <div key={group.modality} role="group" aria-label={group.modality} className="py-1">
        <div className="px-3 pb-1 pt-2 text-[0.6875rem] font-semibold uppercase tracking-wider text-muted">{group.modality}</div>
        {group.studies.map((study) => {
          const selected = value.includes(study.id);
          return (
            <button
              key={study.id}
              type="button"
              role="option"
              aria-selected={selected}
              onClick={() => toggle(study.id)}
              className={cn(
                'flex w-full items-center gap-2 rounded-md px-3 py-1.5 text-left text-body transition-colors hover:bg-surface-2',
                selected && 'text-accent',
              )}
            >
              <span
                aria-hidden="true"
                className={cn(
                  'flex h-4 w-4 shrink-0 items-center justify-center rounded border',
                  selected ? 'border-accent bg-accent text-accent-fg' : 'border-line',
                )}
              >
                {selected && <Check size={12} strokeWidth={3} />}
              </span>
              <span className="truncate">{study.study_name}</span>
            </button>
          );
        })}
      </div>
    ));

  return (
    <div ref={root} className="relative">
      <div
        className={cn(
          controlClass,
          'flex h-auto min-h-10 flex-wrap items-center gap-1.5 py-1.5',
          invalid && 'border-danger',
          disabled && 'opacity-60',
        )}
      >
        {chosen.map((study) => (
          <span key={study.id} className="inline-flex items-center gap-1 rounded-full bg-accent-soft py-0.5 pl-2.5 pr-1 text-caption font-medium text-accent">
            {studyChipLabel(study)}
            {!disabled && (
              <button
                type="button"
                aria-label={`Remove ${study.study_name}`}
                onClick={() => toggle(study.id)}
                className="rounded-full p-0.5 hover:bg-accent/15"
              >
                <X size={12} />
              </button>
            )}
          </span>
        ))}
        <button
          id={id}
          type="button"
          disabled={disabled}
          aria-expanded={open}
          aria-haspopup="listbox"
          aria-label={chosen.length > 0 ? 'Choose studies' : undefined}
          onClick={() => setOpen((current) => !current)}
          className="flex min-w-24 flex-1 items-center justify-between gap-2 self-stretch text-left text-body text-muted focus-visible:outline-none disabled:cursor-not-allowed"
        >
          <span>{chosen.length === 0 ? 'Select studies...' : ''}</span>
          <ChevronDown size={16} className={cn('shrink-0 transition-transform', open && 'rotate-180')} />
        </button>
      </div>
      {open && !disabled && (
        <div className="absolute left-0 right-0 top-full z-[70] mt-1 overflow-hidden rounded-control border border-line bg-surface shadow-card">
          <div className="relative border-b border-line p-2">
            <Search size={14} className="pointer-events-none absolute left-4 top-1/2 -translate-y-1/2 text-muted" />
            <input
              autoFocus
              type="text"
              aria-label="Search studies"
              placeholder="Search studies..."
              value={term}
              onChange={(event) => setTerm(event.target.value)}
              className={cn(controlClass, 'h-8 pl-8 text-caption')}
            />
          </div>
          <div role="listbox" aria-multiselectable="true" aria-label="Studies" className="max-h-64 overflow-y-auto p-1">
            {list}
          </div>
        </div>
      )}
    </div>
  );
}
