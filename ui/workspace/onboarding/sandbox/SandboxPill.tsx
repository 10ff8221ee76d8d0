/** The pill under the sandbox's panel, as the floating panel's pill looks. */
import { Copy, Mic, PanelTop, Sparkles } from 'lucide-react';
import { cn } from '../../../core/ui';
import { Bars, LiveBars } from './LevelBars';

export type PillPhase = 'dictate' | 'generate' | 'structuring' | 'report';

const clock = (seconds: number) => `${String(Math.floor(seconds / 60)).padStart(2, '0')}:${String(seconds % 60).padStart(2, '0')}`;

export function SandboxPill({ phase, recording, duration, onMain, onGenerate }: {
  phase: PillPhase;
  recording: boolean;
  duration: number;
  onMain(): void;
  onGenerate(): void;
}) {
  const base = 'qf-sandbox-pill mx-auto flex h-14 items-center gap-2 rounded-full border border-line bg-surface px-2 shadow-card';
  if (phase === 'structuring') {
    return (
      <div className={cn(base, 'w-72 justify-center gap-3 px-5')} role="status" data-testid="sandbox-pill">
        <span className="qf-dots" aria-hidden>
          <span />
          <span />
          <span />
        </span>
        <span className="font-semibold">Structuring report</span>
      </div>
    );
  }
  if (phase === 'report') {
    return (
      <div className={cn(base, 'w-72 justify-between pl-3')} data-testid="sandbox-pill">
        <button type="button" className="grid h-10 w-10 place-items-center rounded-full text-muted hover:bg-surface-2 hover:text-fg" aria-label="Panel" title="Panel">
          <PanelTop size={18} aria-hidden />
        </button>
        <button type="button" data-coach="copy" className="flex h-10 items-center gap-2 rounded-full bg-accent px-5 font-semibold text-accent-fg hover:bg-accent-hover">
          <Copy size={16} aria-hidden /> Copy
        </button>
      </div>
    );
  }
  const ready = phase === 'dictate' && !recording;
  return (
    <div className={cn(base, 'w-[22rem]')} data-testid="sandbox-pill">
      <button
        type="button"
        onClick={onMain}
        aria-label={recording ? 'Stop dictation' : phase === 'generate' ? 'Generate report' : 'Start dictation'}
        className={cn(
          'flex h-10 min-w-0 flex-1 items-center gap-3 rounded-full pl-1 pr-3 text-left transition-colors hover:bg-surface-2',
        )}
      >
        <span className={cn('grid h-10 w-10 shrink-0 place-items-center rounded-full', recording ? 'bg-danger/15 text-danger' : 'bg-accent text-accent-fg')}>
          {recording ? <LiveBars height={18} count={5} /> : phase === 'generate' ? <Bars levels={[0.3, 0.6, 0.4, 0.7, 0.35]} height={18} /> : <Mic size={18} aria-hidden />}
        </span>
        <span className="flex min-w-0 flex-col leading-tight">
          <span className="font-semibold tabular-nums" data-testid="pill-state">
            {recording || phase === 'generate' ? clock(duration) : 'Ready'}
          </span>
          {ready && <span className="truncate text-caption text-muted">Click to dictate · no enrollment</span>}
        </span>
      </button>
      <button type="button" className="grid h-10 w-10 shrink-0 place-items-center rounded-full text-muted hover:bg-surface-2 hover:text-fg" aria-label="Panel" title="Panel">
        <PanelTop size={18} aria-hidden />
      </button>
      <button
        type="button"
        onClick={onGenerate}
        title="Generate report"
        aria-label="Generate report"
        className={cn('grid h-10 w-10 shrink-0 place-items-center rounded-full transition-colors', phase === 'generate' ? 'bg-accent text-accent-fg hover:bg-accent-hover' : 'text-muted hover:bg-surface-2 hover:text-fg')}
      >
        <Sparkles size={18} aria-hidden />
      </button>
    </div>
  );
}
