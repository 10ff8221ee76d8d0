/**
 * The line-by-line reveal of a report that the pipeline delivers in phases: first the report's
 * shell, then observation lines one by one, then the finished observations, then impression and
 * advice. Lines are shown one per step so the report visibly grows. A long backlog is shown in a
 * few larger steps instead (every step redraws the whole report, and one line per step would hold
 * a 300-line report back for over fifteen seconds), and the finished text, once it arrives, is
 * shown at once: the reveal is only a way to watch the report grow, never a reason to wait for it.
 */
import { emptyPhased, type PhasedStreaming } from '../floaterState';
import { advancedStage } from './stages';
import type { FloaterStoreAccess } from './types';

export const REVEAL_STEP_MS = 55;
/** Each step shows at least this fraction (1 / n) of the lines still waiting, and at least one. */
export const REVEAL_CATCH_UP_STEPS = 12;

export interface PhasedReveal {
  /** Stops revealing and empties the phased state (a new generation starts). */
  reset(): void;
  reportShell(prose: string): void;
  observationLine(content: string): void;
  observationsDone(prose: string): void;
  impressionAdvice(prose: string): void;
  /** The pipeline's finished, normalised text: shown now, or parked until the reveal has ended. */
  finalText(text: string): void;
  revealing(): boolean;
  /** Runs `run` once no lines are left to reveal (at once when none are). */
  afterReveal(run: () => void): void;
  dispose(): void;
}

const linesOf = (prose: string): string[] => prose.split(/\r?\n/);

export function createPhasedReveal(store: FloaterStoreAccess, normalize: (text: string) => string): PhasedReveal {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let waiting: (() => void)[] = [];

  const phased = () => store.getState().phased;
  const setPhased = (change: Partial<PhasedStreaming>) =>
    store.setState((s) => ({ phased: { ...s.phased, ...change } }));

  /** The report text from the shell and the lines revealed so far. */
  function rebuild(): void {
    const p = phased();
    const shown = p.lineBuffer.slice(0, p.revealedCount).join('\n');
    const text = normalize([p.shellProse, shown].filter((part) => part !== '').join('\n\n'));
    if (text !== store.getState().reportText) store.setState({ reportText: text });
  }

  function ended(): void {
    timer = null;
    const parked = phased().parkedFinalText;
    if (parked !== null) {
      setPhased({ parkedFinalText: null });
      if (parked !== store.getState().reportText) store.setState({ reportText: parked });
    }
    const run = waiting;
    waiting = [];
    for (const next of run) next();
  }

  function step(): void {
    const p = phased();
    const backlog = p.lineBuffer.length - p.revealedCount;
    setPhased({ revealedCount: p.revealedCount + Math.max(1, Math.ceil(backlog / REVEAL_CATCH_UP_STEPS)) });
    rebuild();
    if (phased().revealedCount >= phased().lineBuffer.length) ended();
    else timer = setTimeout(step, REVEAL_STEP_MS);
  }

  function reveal(): void {
    if (timer !== null) return;
    const p = phased();
    if (p.revealedCount >= p.lineBuffer.length) {
      // Nothing new to reveal, but a replaced buffer may read differently from what is shown.
      rebuild();
      return;
    }
    step();
  }

  function advance(stage: string): void {
    store.setState((s) => ({ stage: advancedStage(s.stage, stage) }));
  }

  function stop(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    waiting = [];
  }

  return {
    reset() {
      stop();
      store.setState({ phased: emptyPhased() });
    },

    reportShell(prose) {
      setPhased({ active: true, shellProse: prose, loadingSection: 'observation' });
      store.setState({ progressiveWaiting: false });
      advance('report_shell');
      rebuild();
    },

    observationLine(content) {
      const line = content.trim();
      if (line === '') return;
      const buffer = phased().lineBuffer;
      const lines = buffer.length === 0 ? ['OBSERVATIONS:', line] : [...buffer, line];
      setPhased({ active: true, loadingSection: null, lineBuffer: lines });
      reveal();
    },

    observationsDone(prose) {
      setPhased({ observationProse: prose, lineBuffer: linesOf(prose), loadingSection: 'impression' });
      advance('observations_done');
      reveal();
    },

    impressionAdvice(prose) {
      const observations = linesOf(phased().observationProse);
      const lines = prose.trim() === '' ? observations : [...observations, '', ...linesOf(prose)];
      setPhased({ impressionProse: prose, lineBuffer: lines, loadingSection: null });
      advance('impression_advice');
      reveal();
    },

    finalText(text) {
      if (timer !== null) {
        // The whole report is here: the lines still waiting to be revealed are shown with it.
        clearTimeout(timer);
        setPhased({ revealedCount: phased().lineBuffer.length, parkedFinalText: text });
        ended();
        return;
      }
      if (text !== store.getState().reportText) store.setState({ reportText: text });
    },

    revealing: () => timer !== null,

    afterReveal(run) {
      if (timer === null) run();
      else waiting.push(run);
    },

    dispose: stop,
  };
}
