/** A wide modal for the insights' detail views, over the page. */
import { Dialog as RadixDialog } from 'radix-ui';
import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { IconButton, cn, dialogOverlayClass } from '../../core/ui';

interface InsightsDialogProps {
  title: ReactNode;
  onClose(): void;
  /** Hidden while another dialog stands in for it: it keeps its state and ignores Escape. */
  hidden?: boolean;
  head?: ReactNode;
  /** Shown before the title, such as a way back. */
  leading?: ReactNode;
  children: ReactNode;
}

/** Closed by its close button, a click beside it, or Escape. */
export function InsightsDialog({ title, onClose, hidden = false, head, leading, children }: InsightsDialogProps) {
  const keepOpen = (event: Event) => {
    if (hidden) event.preventDefault();
  };
  return (
    <RadixDialog.Root open onOpenChange={(open) => !open && !hidden && onClose()}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className={cn(dialogOverlayClass, hidden && 'hidden')} />
        <RadixDialog.Content
          aria-describedby={undefined}
          onEscapeKeyDown={keepOpen}
          onPointerDownOutside={keepOpen}
          className={cn(
            'fixed left-1/2 top-1/2 z-50 flex max-h-[92vh] w-[min(96vw,76rem)] -translate-x-1/2 -translate-y-1/2 flex-col',
            'rounded-card border border-line bg-surface text-fg shadow-card focus:outline-none',
            hidden && 'hidden',
          )}
        >
          <div className="flex items-start justify-between gap-4 border-b border-line px-6 py-4">
            {leading}
            <div className="min-w-0 flex-1">
              <RadixDialog.Title className="text-title font-semibold">{title}</RadixDialog.Title>
              {head && <div className="mt-1 text-caption text-muted">{head}</div>}
            </div>
            <RadixDialog.Close asChild>
              <IconButton label="Close" className="-mr-2">
                <X size={16} />
              </IconButton>
            </RadixDialog.Close>
          </div>
          <div className="min-h-0 flex-1 overflow-y-auto px-6 py-5">{children}</div>
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
