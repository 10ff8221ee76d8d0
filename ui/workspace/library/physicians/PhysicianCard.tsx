/** One referring physician in the grid. */
import type { KeyboardEvent, MouseEvent } from 'react';
import { Clock, NotebookText, Stethoscope, Trash2 } from 'lucide-react';
import type { PhysicianListItem } from '../../../core/records/types';
import { formatRelativeTime } from '../../../core/records/time';
import { IconButton, Tooltip, cn } from '../../../core/ui';
import { TruncatedText } from '../macros/TruncatedText';
import { studyNoteLabel } from './physicianListing';

export interface PhysicianCardProps {
  physician: PhysicianListItem;
  onOpen(): void;
  onDelete(): void;
}

export function PhysicianCard({ physician, onOpen, onDelete }: PhysicianCardProps) {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen();
    }
  };
  const remove = (event: MouseEvent) => {
    event.stopPropagation();
    onDelete();
  };
  return (
    <article
      role="button"
      tabIndex={0}
      aria-label={physician.name}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      className={cn(
        'group flex cursor-pointer flex-col gap-3 rounded-card border border-line bg-surface p-4 text-left shadow-card transition',
        'hover:-translate-y-0.5 hover:border-accent/60 focus-visible:outline-2 focus-visible:outline-ring',
      )}
    >
      <div className="flex items-start gap-3">
        <div className="flex h-10 w-10 shrink-0 items-center justify-center rounded-full bg-accent-soft text-accent">
          <Stethoscope size={18} />
        </div>
        <div className="min-w-0 flex-1">
          <TruncatedText as="h3" text={physician.name} className="text-[1rem] font-semibold leading-6" />
          {physician.sub_specialty && <p className="truncate text-caption text-muted">{physician.sub_specialty}</p>}
        </div>
        <Tooltip content="Delete physician">
          <IconButton label="Delete physician" className="-mr-2 -mt-1.5 h-8 w-8 shrink-0 opacity-70 hover:text-danger group-hover:opacity-100" onClick={remove}>
            <Trash2 size={15} />
          </IconButton>
        </Tooltip>
      </div>
      <div className="mt-auto flex items-center justify-between gap-2 border-t border-line pt-3 text-caption text-muted">
        <span className="inline-flex items-center gap-1">
          <NotebookText size={13} />
          {studyNoteLabel(physician.study_note_count)}
        </span>
        <span className="inline-flex items-center gap-1">
          <Clock size={12} />
          {formatRelativeTime(physician.updated_at)}
        </span>
      </div>
    </article>
  );
}
