/** The payoff: the sandbox's time as a new personal best, against the user's own average. */
import { ArrowRight, Trophy } from 'lucide-react';
import { Button } from '../../../core/ui';
import { minutesLabel } from '../journey/content';
import { formatBest, formatFactor, speedFactor, splitTime } from '../journey/personalBest';
import type { ScreenProps } from '../useJourney';

export function PayoffScreen({ ctx, next }: ScreenProps) {
  const { minutes, seconds } = splitTime(ctx.reportTime);
  const factor = formatFactor(speedFactor(ctx.minutes, ctx.reportTime));
  return (
    <div className="flex flex-1 items-center justify-center px-6 py-6">
      <div className="qf-rise flex w-full max-w-md flex-col items-center gap-6 text-center">
        <span className="flex items-center gap-2 rounded-full bg-accent-soft px-3 py-1 text-caption font-semibold uppercase tracking-[0.14em] text-accent">
          <Trophy size={14} aria-hidden /> New personal best
        </span>
        <p className="qf-best text-[5rem] font-semibold leading-none tracking-tight tabular-nums" data-testid="personal-best">
          {minutes}
          <span className="text-[2.5rem] text-muted">m </span>
          {seconds}
          <span className="text-[2.5rem] text-muted">s</span>
        </p>
        <dl className="w-full divide-y divide-line overflow-hidden rounded-card border border-line bg-surface shadow-card">
          <div className="flex items-center justify-between px-5 py-3.5">
            <dt className="text-muted">Your average</dt>
            <dd className="font-semibold tabular-nums">{minutesLabel(ctx.minutes)} min</dd>
          </div>
          <div className="flex items-center justify-between px-5 py-3.5">
            <dt className="text-muted">Quorix Flow</dt>
            <dd className="font-semibold tabular-nums text-accent">{formatBest(ctx.reportTime)}</dd>
          </div>
        </dl>
        <p className="text-display font-semibold tracking-tight" data-testid="speed-factor">
          {factor}× faster
        </p>
        <Button size="lg" className="min-w-56" onClick={next}>
          Claim your spot
          <ArrowRight size={16} aria-hidden />
        </Button>
        <p className="text-muted">Same expertise. Less friction.</p>
      </div>
    </div>
  );
}
