import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';

export interface EmptyStateProps {
  icon?: LucideIcon;
  title: string;
  text?: string;
  action?: ReactNode;
}

/** What a list shows when it has nothing to show. */
export function EmptyState({ icon: Icon, title, text, action }: EmptyStateProps) {
  return (
    <div className="flex flex-col items-center justify-center gap-2 rounded-card border border-dashed border-line bg-surface px-6 py-14 text-center">
      {Icon && (
        <span className="mb-1 flex h-12 w-12 items-center justify-center rounded-full bg-accent-soft text-accent">
          <Icon size={22} aria-hidden="true" />
        </span>
      )}
      <h3 className="text-body font-semibold text-fg">{title}</h3>
      {text && <p className="max-w-sm text-body text-muted">{text}</p>}
      {action && <div className="mt-3">{action}</div>}
    </div>
  );
}
