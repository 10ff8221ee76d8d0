/** The sandbox's "Live dictation" panel: its state over the case's dictation as a teleprompter. */
import { cn } from '../../../core/ui';

export type DictationState = 'Ready' | 'Listening' | 'Captured' | 'Structuring…';

export function LiveDictation({ state, words, readCount, caret }: { state: DictationState; words: string[]; readCount: number; caret: boolean }) {
  return (
    <div className="qf-rise w-full max-w-2xl overflow-hidden rounded-card border border-line bg-surface/95 shadow-card" data-testid="live-dictation">
      <div className="flex items-center justify-between border-b border-line px-5 py-3">
        <span className="text-caption font-semibold uppercase tracking-[0.14em] text-muted">Live dictation</span>
        <span
          className={cn(
            'flex items-center gap-2 rounded-full px-2.5 py-0.5 text-caption font-semibold',
            state === 'Listening' ? 'bg-danger/15 text-danger' : state === 'Captured' ? 'bg-success/15 text-success' : 'bg-surface-2 text-muted',
          )}
          data-testid="dictation-state"
        >
          {state === 'Listening' && <span className="qf-rec-dot" aria-hidden />}
          {state}
        </span>
      </div>
      <p className="qf-teleprompter px-6 py-6 text-[1.375rem] leading-relaxed" data-read={readCount} aria-label="Sample dictation">
        {words.map((word, index) => (
          <span key={index}>
            <span className={index < readCount ? 'qf-word-read' : 'qf-word-ahead'}>{word}</span>
            {caret && index === readCount - 1 && <span className="qf-caret" aria-hidden />}{' '}
          </span>
        ))}
        {caret && readCount === 0 && <span className="qf-caret" aria-hidden />}
      </p>
    </div>
  );
}
