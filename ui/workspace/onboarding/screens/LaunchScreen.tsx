/** The launch: the key cheat sheet, then the first real report. */
import { Rocket } from 'lucide-react';
import { useMemo } from 'react';
import { Button } from '../../../core/ui';
import { firstName } from '../journey/names';
import { dictationKey } from '../sandbox/dictationKey';
import { KeyCap } from '../sandbox/KeyCap';
import type { ScreenProps } from '../useJourney';

export function LaunchScreen({ ctx, complete }: ScreenProps & { complete(): void }) {
  const key = useMemo(() => dictationKey(), []);
  const cards = [
    { caps: [key.symbol, key.symbol], label: 'Talk' },
    { caps: [key.symbol], label: 'Stop' },
    { caps: [key.symbol, 'C'], label: 'Generate' },
  ];
  return (
    <div className="flex flex-1 items-center justify-center px-6 py-6">
      <div className="qf-rise flex w-full max-w-2xl flex-col items-center gap-8 text-center">
        <h1 className="text-[2.75rem] font-semibold leading-tight tracking-tight">
          Go read some scans,
          <br />
          <span className="text-accent">Dr. {firstName(ctx.name)}.</span>
        </h1>
        <p className="text-title text-muted">Everything's set. The next report is a real one.</p>
        <ul className="grid w-full grid-cols-3 gap-4" aria-label="Keys">
          {cards.map((card) => (
            <li key={card.label} className="flex flex-col items-center gap-3 rounded-card border border-line bg-surface px-4 py-5 shadow-card">
              <span className="flex items-center gap-1.5">
                {card.caps.map((cap, index) => (
                  <KeyCap key={index} label={cap} />
                ))}
              </span>
              <span className="font-semibold">{card.label}</span>
            </li>
          ))}
        </ul>
        <Button size="lg" className="min-w-56" onClick={complete}>
          <Rocket size={16} aria-hidden />
          Start my day
        </Button>
        <p className="text-caption text-muted">You can change shortcuts later in Settings.</p>
      </div>
    </div>
  );
}
