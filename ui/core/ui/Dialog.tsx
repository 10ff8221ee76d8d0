import { AlertDialog, Dialog as RadixDialog } from 'radix-ui';
import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button, IconButton, type ButtonVariant } from './Button';
import { cn } from './cn';

// No backdrop blur: without a GPU the web view repaints a blurred full-window layer for every
// frame under an open dialog, which held the first frame after a confirmation back by 250–400 ms.
export const dialogOverlayClass = 'fixed inset-0 z-40 bg-black/45';
const panelClass = cn(
  'fixed left-1/2 top-1/2 z-50 w-[min(92vw,28rem)] -translate-x-1/2 -translate-y-1/2',
  'rounded-card border border-line bg-surface p-6 text-fg shadow-card focus:outline-none',
);

export interface DialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  title: string;
  description?: string;
  children?: ReactNode;
  footer?: ReactNode;
}

/** A modal with a title, content and an optional footer; Escape and the close button dismiss it. */
export function Dialog({ open, onOpenChange, title, description, children, footer }: DialogProps) {
  return (
    <RadixDialog.Root open={open} onOpenChange={onOpenChange}>
      <RadixDialog.Portal>
        <RadixDialog.Overlay className={dialogOverlayClass} />
        <RadixDialog.Content className={panelClass} {...(description ? {} : { "aria-describedby": undefined })}>
          <div className="flex items-start justify-between gap-4">
            <RadixDialog.Title className="text-title font-semibold">{title}</RadixDialog.Title>
            <RadixDialog.Close asChild>
              <IconButton label="Close" className="-mr-2 -mt-2">
                <X size={16} />
              </IconButton>
            </RadixDialog.Close>
          </div>
          {description && <RadixDialog.Description className="mt-2 text-muted">{description}</RadixDialog.Description>}
          {children && <div className="mt-4">{children}</div>}
          {footer && <div className="mt-6 flex justify-end gap-2">{footer}</div>}
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

export type ConfirmVariant = 'default' | 'destructive' | 'warning';

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: string;
  confirmText: string;
  cancelText: string;
  variant: ConfirmVariant;
  onAnswer(confirmed: boolean): void;
}

const CONFIRM_BUTTON: Record<ConfirmVariant, ButtonVariant> = {
  default: 'primary',
  destructive: 'destructive',
  warning: 'warning',
};

/** A yes/no question; Escape and a click on the backdrop count as "no". */
export function ConfirmDialog({ open, title, message, confirmText, cancelText, variant, onAnswer }: ConfirmDialogProps) {
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => !next && onAnswer(false)}>
      <AlertDialog.Portal>
        <AlertDialog.Overlay className={dialogOverlayClass} onClick={() => onAnswer(false)} data-testid="dialog-backdrop" />
        <AlertDialog.Content className={panelClass}>
          <AlertDialog.Title className="text-title font-semibold">{title}</AlertDialog.Title>
          <AlertDialog.Description className="mt-2 text-muted">{message}</AlertDialog.Description>
          <div className="mt-6 flex justify-end gap-2">
            <AlertDialog.Cancel asChild>
              <Button variant="secondary">{cancelText}</Button>
            </AlertDialog.Cancel>
            <AlertDialog.Action asChild>
              <Button variant={CONFIRM_BUTTON[variant]} onClick={() => onAnswer(true)}>
                {confirmText}
              </Button>
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
