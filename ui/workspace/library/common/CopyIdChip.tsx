import { Check, Copy } from 'lucide-react';
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { Tooltip, TooltipProvider, cn } from '../../../core/ui';

/** How long the tick stays after a copy. */
export const COPIED_TICK_MS = 1000;

/** "ID: " and the id; a click copies the id without reaching the card around it. */
export function CopyIdChip({ id }: { id: string | number }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = async (event: MouseEvent) => {
    event.stopPropagation();
    try {
      if (!navigator.clipboard) throw new Error('the clipboard is not available');
      await navigator.clipboard.writeText(String(id));
    } catch (error) {
      console.error('Failed to copy ID:', error);
      return;
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_TICK_MS);
  };

  return (
    <TooltipProvider delayDuration={300}>
      <Tooltip content="Click to copy ID" side="top">
        <button
          type="button"
          onClick={(event) => void copy(event)}
          onKeyDown={(event) => event.stopPropagation()}
          aria-label={`Copy ID ${id}`}
          className={cn(
            'inline-flex h-6 items-center gap-1 rounded-md border border-line bg-surface-2 px-2 font-mono text-caption text-muted transition-colors',
            'hover:border-accent hover:text-fg focus-visible:outline-2 focus-visible:outline-ring',
          )}
        >
          <span>{`ID: ${id}`}</span>
          {copied ? (
            <Check size={12} className="text-success" aria-label="Copied" />
          ) : (
            <Copy size={12} aria-hidden="true" />
          )}
        </button>
      </Tooltip>
    </TooltipProvider>
  );
}
