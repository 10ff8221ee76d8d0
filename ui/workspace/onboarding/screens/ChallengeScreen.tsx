/** How fast the user works: their record day and their average minutes per report. */
import { useState } from 'react';
import { ArrowRight } from 'lucide-react';
import { Button, cn } from '../../../core/ui';
import { MAX_MINUTES, MIN_MINUTES, RANGES, minutesLabel, paceComment, rangeById } from '../journey/content';
import { firstName } from '../journey/names';
import { useAfter, useStaged } from '../useStaged';
import type { ScreenProps } from '../useJourney';

export const QUESTION_DELAY_MS = 600;
export const SECOND_QUESTION_DELAY_MS = 1500;
export const SLIDER_DELAY_MS = 700;

export function ChallengeScreen({ ctx, update, next }: ScreenProps) {
  const asked = useAfter(QUESTION_DELAY_MS);
  const range = rangeById(ctx.maxRange);
  // The follow-up questions count from the first choice of a range.
  const followUp = useStaged([SECOND_QUESTION_DELAY_MS, SECOND_QUESTION_DELAY_MS + SLIDER_DELAY_MS], range !== undefined);
  const [moved, setMoved] = useState(false);

  return (
    <div className="mx-auto flex w-full max-w-3xl flex-1 flex-col justify-center gap-10 px-6 py-6">
      {asked && (
        <div className="qf-rise flex flex-col gap-5">
          <h1 className="text-display font-semibold leading-tight tracking-tight">
            Dr. {firstName(ctx.name)}, what's your personal record for cases in a day?
          </h1>
          <div role="radiogroup" aria-label="Cases in a day" className="grid grid-cols-6 overflow-hidden rounded-card border border-line bg-surface shadow-card">
            {RANGES.map((option) => (
              <button
                key={option.id}
                type="button"
                role="radio"
                aria-checked={ctx.maxRange === option.id}
                onClick={() => update({ maxRange: option.id })}
                className={cn(
                  'h-12 border-l border-line text-title font-semibold tabular-nums transition-colors first:border-l-0',
                  ctx.maxRange === option.id ? 'bg-accent text-accent-fg' : 'text-muted hover:bg-surface-2 hover:text-fg',
                )}
              >
                {option.label}
              </button>
            ))}
          </div>
          {range && (
            <div key={range.id} className="qf-rise flex items-center gap-5 rounded-card border border-line bg-surface/70 px-5 py-4" data-testid="range-result">
              <span className="text-[2.75rem] font-semibold leading-none tracking-tight text-accent tabular-nums">{range.percent}%</span>
              <div>
                <p className="font-medium">ahead of the world's radiologists</p>
                <p className="text-muted">{range.tag}</p>
              </div>
            </div>
          )}
        </div>
      )}
      {followUp >= 1 && (
        <div className="qf-rise flex flex-col gap-5">
          <h2 className="text-title font-semibold leading-snug">
            And can I assume it takes you about {minutesLabel(ctx.minutes)} minutes per report on average?
          </h2>
          {followUp >= 2 && (
            <div className="qf-rise flex flex-col gap-2">
              <input
                type="range"
                aria-label="Minutes per report"
                min={MIN_MINUTES}
                max={MAX_MINUTES}
                step={1}
                value={ctx.minutes}
                onChange={(event) => {
                  setMoved(true);
                  update({ minutes: Number(event.target.value) });
                }}
                className="qf-slider w-full"
              />
              <div className="flex justify-between text-caption font-semibold tracking-[0.12em] text-muted">
                <span>1 MIN</span>
                <span>10</span>
                <span>20+ MIN</span>
              </div>
              <p className={cn('mt-1 min-h-6', moved ? 'text-fg' : 'text-muted')} data-testid="pace-hint">
                {moved ? paceComment(ctx.minutes) : 'Drag to set your average'}
              </p>
            </div>
          )}
        </div>
      )}
      <div className="min-h-11">
        {range && moved && (
          <Button size="lg" className="qf-rise min-w-56" onClick={next}>
            Let's try Quorix Flow
            <ArrowRight size={16} aria-hidden />
          </Button>
        )}
      </div>
    </div>
  );
}
