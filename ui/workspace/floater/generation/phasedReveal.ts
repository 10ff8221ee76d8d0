/**
 * The line-by-line reveal of a report that the pipeline delivers in phases: first the report's
 * shell, then observation lines one by one, then the finished observations, then impression and
 * advice. Lines are shown one per step so the report visibly grows; a final text that arrives
 * while lines are still being shown waits until the last one is out.
 */
import { emptyPhased, type PhasedStreaming } from '../floaterState';
import { advancedStage } from './stages';
import type { FloaterStoreAccess } from './types';

export const REVEAL_STEP_MS = 55;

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
    setPhased({ revealedCount: p.revealedCount + 1 });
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
      if (phased().active && timer !== null) {
        setPhased({ parkedFinalText: text });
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
