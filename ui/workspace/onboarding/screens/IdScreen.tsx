/** Who the user is: the title animation, then their name and what they report. */
import { useEffect } from 'react';
import { ArrowRight } from 'lucide-react';
import { Button, cn } from '../../../core/ui';
import { SPECIALTIES } from '../journey/content';
import { firstName, stripDoctorTitle } from '../journey/names';
import { useStaged } from '../useStaged';
import type { ScreenProps } from '../useJourney';

// Blank, the product word, the second word, the title docked, the form.
export const TITLE_STAGES = [260, 620, 2050, 3150] as const;

export function IdScreen({ ctx, update, next }: ScreenProps) {
  const stage = useStaged(TITLE_STAGES);
  // The journey starts afresh on this screen: earlier answers are cleared.
  useEffect(() => update({ name: '', spec: '' }), [update]);

  const docked = stage >= 3;
  const ready = ctx.name.trim() !== '' && ctx.spec !== '';
  const label = ctx.name.trim() ? `Let's begin, Dr. ${firstName(ctx.name)}` : "Let's begin";

  return (
    <div className="flex flex-1 flex-col items-center px-6">
      <h1
        aria-label="Quorix Flow"
        className={cn('qf-title select-none font-semibold tracking-tight transition-all duration-700 ease-out', docked ? 'qf-title-docked' : 'qf-title-center')}
        data-stage={stage}
      >
        <span className={cn('qf-title-word', stage >= 1 && 'is-in')}>Quorix</span>{' '}
        <span className={cn('qf-title-word text-accent', stage >= 2 && 'is-in')}>Flow</span>
      </h1>
      {stage >= 4 && (
        <form
          className="qf-rise mt-6 flex w-full max-w-xl flex-col gap-7"
          onSubmit={(event) => {
            event.preventDefault();
            if (ready) next();
          }}
        >
          <div>
            <h2 className="text-display font-semibold tracking-tight">Hello, Doctor.</h2>
            <p className="mt-1 text-muted">What can we call you?</p>
          </div>
          <label className="qf-name-field flex items-center gap-2 rounded-card border border-line bg-surface px-4 shadow-card focus-within:border-accent">
            <span className="text-title font-semibold text-muted" aria-hidden>
              Dr.
            </span>
            <input
              aria-label="Your name"
              autoFocus
              placeholder="your name"
              value={ctx.name}
              onChange={(event) => update({ name: stripDoctorTitle(event.target.value) })}
              className="h-14 min-w-0 flex-1 bg-transparent text-title font-medium text-fg outline-none placeholder:font-normal placeholder:text-muted/70"
            />
          </label>
          <fieldset>
            <legend className="mb-3 text-caption font-semibold uppercase tracking-[0.14em] text-muted">I typically report for</legend>
            <div className="flex flex-wrap gap-2" role="radiogroup" aria-label="I typically report for">
              {SPECIALTIES.map((specialty) => (
                <button
                  key={specialty}
                  type="button"
                  role="radio"
                  aria-checked={ctx.spec === specialty}
                  onClick={() => update({ spec: specialty })}
                  className={cn(
                    'h-10 rounded-full border px-4 text-body transition-colors',
                    ctx.spec === specialty ? 'border-accent bg-accent-soft font-medium text-fg' : 'border-line bg-surface text-muted hover:border-accent/60 hover:text-fg',
                  )}
                >
                  {specialty}
                </button>
              ))}
            </div>
          </fieldset>
          <div>
            <Button type="submit" size="lg" disabled={!ready} className="min-w-56">
              {label}
              <ArrowRight size={16} aria-hidden />
            </Button>
          </div>
        </form>
      )}
    </div>
  );
}
