/**
 * The diagnostic tags of a row: as many chips as fit in one 48 px cell, the rest counted in
 * "+N more", and all of them in a tooltip.
 */
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Tooltip as RadixTooltip } from 'radix-ui';
import { cn } from '../../../core/ui';
import { TAG_GAP, capitalize, fittingTags, tagTone, type Tone } from './archiveRows';

const TONE_CLASS: Record<Tone, string> = {
  green: 'bg-success/15 text-success',
  amber: 'bg-warning-soft text-warning',
  red: 'bg-danger-soft text-danger',
  grey: 'bg-surface-2 text-muted',
};

function Chip({ tag }: { tag: string }) {
  return (
    <span className={cn('inline-flex h-5 shrink-0 items-center whitespace-nowrap rounded-full px-2 text-caption font-medium', TONE_CLASS[tagTone(tag)])}>
      {capitalize(tag)}
    </span>
  );
}

export function TagsCell({ tags }: { tags: string[] | null | undefined }) {
  const list = tags ?? [];
  const cellRef = useRef<HTMLDivElement>(null);
  const copiesRef = useRef<HTMLDivElement>(null);
  // Null until measured: a cell that has not been laid out yet shows every chip.
  const [shown, setShown] = useState<number | null>(null);

  const measure = useCallback(() => {
    const cell = cellRef.current;
    const copies = copiesRef.current;
    if (!cell || !copies) return;
    const width = cell.clientWidth;
    if (width <= 0) {
      setShown(null);
      return;
    }
    const widths = Array.from(copies.children, (chip) => (chip as HTMLElement).getBoundingClientRect().width);
    setShown(fittingTags(widths, width));
  }, []);

  const key = list.join('\u0000');
  useLayoutEffect(() => {
    measure();
  }, [key, measure]);

  useEffect(() => {
    // Fonts and the table's own layout settle a little later than the first paint.
    const soon = setTimeout(measure, 0);
    const later = setTimeout(measure, 100);
    return () => {
      clearTimeout(soon);
      clearTimeout(later);
    };
  }, [key, measure]);

  useEffect(() => {
    const cell = cellRef.current;
    if (!cell || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => measure());
    observer.observe(cell);
    return () => observer.disconnect();
  }, [measure]);

  if (list.length === 0) return <span className="text-muted">None</span>;

  const count = shown ?? list.length;
  const hidden = list.length - count;
  return (
    <RadixTooltip.Root delayDuration={300}>
      <RadixTooltip.Trigger asChild>
        <div ref={cellRef} className="relative flex h-12 flex-wrap content-center items-center overflow-hidden" style={{ gap: TAG_GAP }}>
          {list.slice(0, count).map((tag, i) => (
            <Chip key={`${i}-${tag}`} tag={tag} />
          ))}
          {hidden > 0 && <span className="text-caption text-muted">{`+${hidden} more`}</span>}
          <div ref={copiesRef} aria-hidden className="pointer-events-none invisible absolute left-0 top-0 flex whitespace-nowrap">
            {list.map((tag, i) => (
              <Chip key={`${i}-${tag}`} tag={tag} />
            ))}
          </div>
        </div>
      </RadixTooltip.Trigger>
      <RadixTooltip.Portal>
        <RadixTooltip.Content side="top" sideOffset={6} className="z-50 max-w-80 rounded-card border border-line bg-surface p-3 text-fg shadow-card">
          <p className="mb-2 text-caption font-semibold">{`All Diagnostic Tags (${list.length}):`}</p>
          <div className="flex flex-wrap gap-1">
            {list.map((tag, i) => (
              <Chip key={`${i}-${tag}`} tag={tag} />
            ))}
          </div>
        </RadixTooltip.Content>
      </RadixTooltip.Portal>
    </RadixTooltip.Root>
  );
}
