/** One macro in the grid: pathology, the start of its wording, id, studies and last change. */
import type { KeyboardEvent, MouseEvent } from 'react';
import { useInRouterContext, useNavigate } from 'react-router';
import { Clock, ExternalLink, Layers, Trash2 } from 'lucide-react';
import type { MacroListItem } from '../../../core/records/types';
import { formatRelativeTime } from '../../../core/records/time';
import { IconButton, Tooltip, cn } from '../../../core/ui';
import { CopyIdChip } from '../common/CopyIdChip';
import { TruncatedText } from './TruncatedText';
import { cutDescription, studyCountLabel } from './macroListing';

export interface MacroCardProps {
  macro: MacroListItem;
  /** The user's own macro: it can be deleted and opened on its own page. */
  own: boolean;
  onOpen(): void;
  onShowStudies(): void;
  onDelete?(): void;
}

/** Keeps a click on a control inside the card from also opening the card. */
const inside = (action: () => void) => (event: MouseEvent) => {
  event.stopPropagation();
  action();
};

/** A link to the macro's own page; offered only where the page runs under the router. */
function MacroPageLink({ id }: { id: number }) {
  const navigate = useNavigate();
  return (
    <Tooltip content="View details">
      <IconButton label="View details" className="h-8 w-8" onClick={inside(() => void navigate(`/macros/${id}`))}>
        <ExternalLink size={15} />
      </IconButton>
    </Tooltip>
  );
}

export function MacroCard({ macro, own, onOpen, onShowStudies, onDelete }: MacroCardProps) {
  const routed = useInRouterContext();
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen();
    }
  };
  return (
    <article
      role="button"
      tabIndex={0}
      aria-label={macro.pathology}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      className={cn(
        'group flex min-h-44 cursor-pointer flex-col gap-3 rounded-card border border-line bg-surface p-4 text-left shadow-card transition',
        'hover:-translate-y-0.5 hover:border-accent/60 focus-visible:outline-2 focus-visible:outline-ring',
      )}
    >
      <div className="flex items-start justify-between gap-2">
        <TruncatedText as="h3" text={macro.pathology} className="text-[1rem] font-semibold leading-6" />
        {own && (
          <div className="-mr-2 -mt-1.5 flex shrink-0 opacity-70 transition-opacity group-hover:opacity-100">
            {routed && <MacroPageLink id={macro.id} />}
            {onDelete && (
              <Tooltip content="Delete macro">
                <IconButton label="Delete macro" className="h-8 w-8 hover:text-danger" onClick={inside(onDelete)}>
                  <Trash2 size={15} />
                </IconButton>
              </Tooltip>
            )}
          </div>
        )}
      </div>
      <p className="line-clamp-2 break-words text-body leading-relaxed text-muted">{cutDescription(macro.standard_description)}</p>
      <div className="mt-auto flex flex-wrap items-center justify-between gap-2 border-t border-line pt-3 text-caption text-muted">
        <div className="flex items-center gap-2">
          <CopyIdChip id={macro.id} />
          <button
            type="button"
            onClick={inside(onShowStudies)}
            className="inline-flex items-center gap-1 rounded px-1 font-medium text-accent hover:underline focus-visible:outline-2 focus-visible:outline-ring"
          >
            <Layers size={13} />
            {studyCountLabel(macro.study_count)}
          </button>
        </div>
        <span className="inline-flex items-center gap-1">
          <Clock size={12} />
          {formatRelativeTime(macro.updated_at)}
        </span>
      </div>
    </article>
  );
}
