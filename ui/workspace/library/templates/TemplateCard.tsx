import { FileText, Trash2 } from 'lucide-react';
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { formatRelativeTime } from '../../../core/records/time';
import type { TemplateListItem } from '../../../core/records/types';
import { IconButton, Tooltip } from '../../../core/ui';
import { CopyIdChip } from '../common/CopyIdChip';
import { studyLine } from './templateLibrary';

export interface TemplateCardProps {
  template: TemplateListItem;
  /** Own, non-system templates can be deleted. */
  canDelete: boolean;
  onOpen(template: TemplateListItem): void;
  onDelete(template: TemplateListItem): void;
}

/** The template's name on one line, with the full name in a tip only when it had to be cut. */
function CardName({ name }: { name: string }) {
  const ref = useRef<HTMLHeadingElement>(null);
  const [cut, setCut] = useState(false);
  useLayoutEffect(() => {
    const element = ref.current;
    if (element) setCut(element.scrollWidth > element.clientWidth);
  }, [name]);
  const heading = (
    <h3 ref={ref} className="truncate text-body font-semibold text-fg">
      {name}
    </h3>
  );
  return cut ? <Tooltip content={name}>{heading}</Tooltip> : heading;
}

function Badge({ children, tone }: { children: string; tone: 'accent' | 'muted' }) {
  return (
    <span
      className={
        tone === 'accent'
          ? 'rounded-full bg-accent-soft px-2 py-0.5 text-caption font-medium text-accent'
          : 'rounded-full bg-surface-2 px-2 py-0.5 text-caption font-medium text-muted'
      }
    >
      {children}
    </span>
  );
}

export function TemplateCard({ template, canDelete, onOpen, onDelete }: TemplateCardProps) {
  const onKey = (event: KeyboardEvent<HTMLElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen(template);
    }
  };

  return (
    <article
      role="button"
      tabIndex={0}
      aria-label={template.name}
      onClick={() => onOpen(template)}
      onKeyDown={onKey}
      className="group flex cursor-pointer flex-col gap-3 rounded-card border border-line bg-surface p-4 text-left shadow-sm transition-colors hover:border-accent focus-visible:outline-2 focus-visible:outline-ring"
    >
      <div className="flex items-start gap-3">
        <span className="mt-0.5 flex h-9 w-9 shrink-0 items-center justify-center rounded-control bg-accent-soft text-accent">
          <FileText size={18} aria-hidden="true" />
        </span>
        <div className="min-w-0 flex-1">
          <CardName name={template.name} />
          <p className="truncate text-caption text-muted">{studyLine(template)}</p>
        </div>
        {canDelete && (
          <Tooltip content="Delete template">
            <IconButton
              label="Delete template"
              className="-mr-1 -mt-1 h-8 w-8 shrink-0 hover:bg-danger-soft hover:text-danger"
              onClick={(event) => {
                event.stopPropagation();
                onDelete(template);
              }}
              onKeyDown={(event) => event.stopPropagation()}
            >
              <Trash2 size={15} />
            </IconButton>
          </Tooltip>
        )}
      </div>
      {(template.is_default || template.is_system_template) && (
        <div className="flex gap-1.5">
          {template.is_default && <Badge tone="accent">Default</Badge>}
          {template.is_system_template && <Badge tone="muted">System</Badge>}
        </div>
      )}
      <div className="mt-auto flex items-center justify-between gap-2 border-t border-line pt-3">
        <CopyIdChip id={template.id} />
        <span className="truncate text-caption text-muted">{formatRelativeTime(template.created_at)}</span>
      </div>
    </article>
  );
}
