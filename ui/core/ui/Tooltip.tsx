import { Tooltip as RadixTooltip } from 'radix-ui';
import type { ReactElement } from 'react';

/** A short label shown on hover and keyboard focus. */
export function Tooltip({ content, children, side = 'bottom' }: { content: string; children: ReactElement; side?: 'top' | 'right' | 'bottom' | 'left' }) {
  return (
    <RadixTooltip.Root delayDuration={300}>
      <RadixTooltip.Trigger asChild>{children}</RadixTooltip.Trigger>
      <RadixTooltip.Portal>
        <RadixTooltip.Content
          side={side}
          sideOffset={6}
          className="z-50 max-w-sm whitespace-pre-line rounded-md bg-fg px-2 py-1 text-caption text-canvas shadow-card"
        >
          {content}
        </RadixTooltip.Content>
      </RadixTooltip.Portal>
    </RadixTooltip.Root>
  );
}

export const TooltipProvider = RadixTooltip.Provider;
