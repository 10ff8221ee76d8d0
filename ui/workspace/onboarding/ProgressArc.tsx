/** The six acts of the journey along the bottom: earlier ones done, the current one lit. */
import { Check } from 'lucide-react';
import { cn } from '../../core/ui';
import { ACTS, actIndex } from './journey/content';
import type { ScreenId } from './journey/journeyRecord';

export function ProgressArc({ screen }: { screen: ScreenId }) {
  const current = actIndex(screen);
  return (
    <nav aria-label="Journey progress" className="mx-auto flex w-full max-w-3xl items-start px-6">
      {ACTS.map((act, index) => {
        const state = index < current ? 'done' : index === current ? 'active' : 'ahead';
        return (
          <div key={act.name} className="flex flex-1 items-start last:flex-none" data-act-state={state}>
            <div className="flex w-16 flex-col items-center gap-1.5" aria-current={state === 'active' ? 'step' : undefined}>
              <span
                className={cn(
                  'grid h-7 w-7 place-items-center rounded-full border text-[0.6875rem] font-semibold transition-colors',
                  state === 'done' && 'border-accent bg-accent text-accent-fg',
                  state === 'active' && 'border-accent bg-accent-soft text-accent shadow-[0_0_0_4px_var(--qf-accent-soft)]',
                  state === 'ahead' && 'border-line bg-surface text-muted',
                )}
              >
                {state === 'done' ? <Check size={14} strokeWidth={3} aria-hidden /> : act.numeral}
              </span>
              <span className={cn('text-[0.6875rem] font-medium tracking-wide', state === 'ahead' ? 'text-muted' : 'text-fg')}>{act.name}</span>
            </div>
            {index < ACTS.length - 1 && (
              <span aria-hidden className={cn('mt-3.5 h-0.5 flex-1 rounded-full', index < current ? 'bg-accent' : 'bg-line')} />
            )}
          </div>
        );
      })}
    </nav>
  );
}
