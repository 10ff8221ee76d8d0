/** The settings card of the meaning-change guard: on or off. */
import { useEffect, useState } from 'react';
import { cn } from '../../../core/ui';
import { useSafeCopyStore } from '../../../services/safeCopy';

export function MeaningGuardCard({ className }: { className?: string }) {
  const enabled = useSafeCopyStore((s) => s.settings.meaningGuard);
  const loaded = useSafeCopyStore((s) => s.loaded);
  const busy = useSafeCopyStore((s) => s.isLoading);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!loaded) void useSafeCopyStore.getState().load();
  }, [loaded]);

  const toggle = async () => {
    setError(null);
    try {
      await useSafeCopyStore.getState().setMeaningGuard(!enabled);
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : 'Failed to save the guard setting');
    }
  };

  return (
    <section className={cn('rounded-card border border-line bg-surface p-5 shadow-card', className)} aria-label="Meaning-change guard">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h3 className="text-body font-semibold text-fg">Meaning-change guard</h3>
          <p className="mt-1 text-caption text-muted">
            Compares each report with your dictation and marks lines where a negation, a side or a measurement differs, a number appears that you
            did not dictate, or a dictated finding is missing. Copying a report with marked lines asks first.
          </p>
        </div>
        <button
          type="button"
          role="switch"
          aria-checked={enabled}
          aria-label="Check reports against my dictation"
          disabled={busy}
          onClick={() => void toggle()}
          className={cn(
            'relative mt-1 inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors disabled:opacity-60',
            enabled ? 'bg-accent' : 'bg-line',
          )}
        >
          <span className={cn('inline-block h-5 w-5 rounded-full bg-surface shadow transition-transform', enabled ? 'translate-x-5' : 'translate-x-0.5')} />
        </button>
      </div>
      {error && (
        <p role="alert" className="mt-3 text-caption text-danger">
          {error}
        </p>
      )}
    </section>
  );
}
