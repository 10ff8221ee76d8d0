/** How to talk to Quorix: each press of the dictation key lights the next of three caps. */
import { useEffect, useState } from 'react';
import { CheckCircle2, Square } from 'lucide-react';
import { Button, cn } from '../../../core/ui';
import { useAfter } from '../useStaged';
import { isDictationKey, type DictationKey } from './dictationKey';
import { KeyCap } from './KeyCap';
import { LiveBars } from './LevelBars';

export const MIC_CHECK_MS = 3000;

export function KeyDemo({ dictationKey, onDone }: { dictationKey: DictationKey; onDone(): void }) {
  const [presses, setPresses] = useState(0);
  // Every key-down counts, auto-repeats included, up to three.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (isDictationKey(event)) setPresses((n) => Math.min(3, n + 1));
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
  const listening = presses === 2;
  const micWorking = useAfter(MIC_CHECK_MS, listening);

  return (
    <div className="qf-rise mx-auto flex w-full max-w-2xl flex-col items-center gap-8 rounded-card border border-line bg-surface/90 px-10 py-10 text-center shadow-card">
      <div className="flex flex-col gap-2">
        <h1 className="text-display font-semibold tracking-tight">How you talk to Quorix</h1>
        <p className="text-muted">Double-tap to start. Single-tap to stop.</p>
      </div>
      <div className="flex items-center gap-4" data-testid="key-demo" data-presses={presses}>
        <KeyCap label={dictationKey.symbol} lit={presses >= 1} size="lg" />
        <KeyCap label={dictationKey.symbol} lit={presses >= 2} size="lg" />
        <div className={cn('flex h-16 w-44 items-center justify-center rounded-card border px-3', listening ? 'border-accent/60 bg-accent-soft text-accent' : 'border-line bg-surface-2 text-muted')} role="status" aria-live="polite">
          {presses < 2 && <span className="font-medium">Ready</span>}
          {listening && !micWorking && <LiveBars height={30} />}
          {listening && micWorking && (
            <span className="flex items-center gap-2 font-semibold text-success">
              <CheckCircle2 size={18} aria-hidden /> Mic working
            </span>
          )}
          {presses >= 3 && (
            <span className="flex items-center gap-2 font-medium text-fg">
              <Square size={14} aria-hidden /> Stopped
            </span>
          )}
        </div>
        <KeyCap label={dictationKey.symbol} lit={presses >= 3} size="lg" />
      </div>
      <div className="flex min-h-12 flex-col gap-1">
        <p className="text-muted">Your key is the {dictationKey.long} key — either side.</p>
        {listening && micWorking && <p className="qf-rise font-medium text-fg">Audio captured — your microphone is working. You're all set.</p>}
      </div>
      <Button size="lg" className="min-w-40" onClick={onDone}>
        Got it
      </Button>
    </div>
  );
}
