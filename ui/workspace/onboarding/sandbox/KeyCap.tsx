import { cn } from '../../../core/ui';

export function KeyCap({ label, lit = false, size = 'md' }: { label: string; lit?: boolean; size?: 'sm' | 'md' | 'lg' }) {
  return (
    <kbd
      className={cn(
        'qf-keycap inline-grid place-items-center rounded-[10px] border font-sans font-semibold transition-all duration-200',
        size === 'sm' && 'h-8 min-w-8 px-2 text-caption',
        size === 'md' && 'h-11 min-w-11 px-3 text-body',
        size === 'lg' && 'h-16 min-w-16 px-4 text-title',
        lit ? 'is-lit border-accent bg-accent text-accent-fg' : 'border-line bg-surface text-fg',
      )}
      data-lit={lit}
    >
      {label}
    </kbd>
  );
}
