import { Dialog as RadixDialog } from 'radix-ui';
import { X } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { IconButton, cn } from '../../../core/ui';

/** How long the drawer takes to slide out before it leaves the page. */
export const DRAWER_EXIT_MS = 300;

export interface DrawerProps {
  open: boolean;
  title: string;
  onClose(): void;
  children: ReactNode;
  footer?: ReactNode;
}

/**
 * A panel that slides in from the right over a dimmed page. Escape, the close button and a click
 * on the dimmed page ask to close; closing plays the exit before the panel is removed.
 */
export function Drawer({ open, title, onClose, children, footer }: DrawerProps) {
  const [mounted, setMounted] = useState(open);
  const [entered, setEntered] = useState(false);
  // Opening puts the panel on the page at once; closing takes it off only after the exit.
  if (open && !mounted) setMounted(true);
  const shown = open && entered;

  useEffect(() => {
    if (open) {
      // One frame in the off-screen position first, so that the slide-in has somewhere to start.
      const frame = requestAnimationFrame(() => setEntered(true));
      return () => cancelAnimationFrame(frame);
    }
    const timer = setTimeout(() => {
      setMounted(false);
      setEntered(false);
    }, DRAWER_EXIT_MS);
    return () => clearTimeout(timer);
  }, [open]);

  if (!mounted) return null;

  return (
    <RadixDialog.Root open onOpenChange={(next) => !next && open && onClose()}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay
          className={cn(
            'fixed inset-0 z-40 bg-black/40 transition-opacity duration-300',
            shown ? 'opacity-100' : 'opacity-0',
          )}
        />
        <RadixDialog.Content
          aria-describedby={undefined}
          data-state-visible={shown ? 'true' : 'false'}
          className={cn(
            'fixed inset-y-0 right-0 z-50 flex w-[min(96vw,46rem)] flex-col border-l border-line bg-surface text-fg shadow-card',
            'transition-transform duration-300 ease-out focus:outline-none',
            shown ? 'translate-x-0' : 'translate-x-full',
          )}
        >
          <header className="flex items-center justify-between gap-4 border-b border-line px-6 py-4">
            <RadixDialog.Title className="text-title font-semibold">{title}</RadixDialog.Title>
            <RadixDialog.Close asChild>
              <IconButton label="Close" className="-mr-2">
                <X size={18} />
              </IconButton>
            </RadixDialog.Close>
          </header>
          <div className="min-h-0 flex-1 overflow-y-auto px-6 py-5">{children}</div>
          {footer && <footer className="flex justify-end gap-2 border-t border-line px-6 py-4">{footer}</footer>}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}
