/**
 * Edits of the report text in the panel: undo snapshots taken per burst of changes, the redo
 * stack, and the automatic save a moment after the last change.
 */
import type { FloaterState } from './floaterState';

export const UNDO_BURST_MS = 500;
export const AUTOSAVE_MS = 1500;
export const UNDO_LIMIT = 50;

type Store = {
  getState(): FloaterState;
  setState(partial: Partial<FloaterState> | ((s: FloaterState) => Partial<FloaterState>)): void;
};

export interface ReportEditsDeps {
  store: Store;
  /** Saves the report text of the current report. */
  save(reportId: number, text: string): Promise<unknown>;
  log?: Pick<Console, 'error'>;
}

export class ReportEdits {
  private burstStart: string | null = null;
  private burstTimer: ReturnType<typeof setTimeout> | null = null;
  private saveTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly deps: ReportEditsDeps) {}

  /**
   * A change of the report text made by the user (typing in the body or dictation inserted into it).
   */
  change(text: string): void {
    const { store } = this.deps;
    const before = store.getState().reportText;
    store.setState((s) => ({ reportText: text, editCount: s.editCount + 1 }));
    if (store.getState().viewedVersionId !== null) return;
    if (this.burstStart === null) this.burstStart = before;
    if (this.burstTimer !== null) clearTimeout(this.burstTimer);
    this.burstTimer = setTimeout(() => this.closeBurst(), UNDO_BURST_MS);
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => {
      this.saveTimer = null;
      void this.saveNow();
    }, AUTOSAVE_MS);
  }

  /** Ends the running burst: its starting text goes on the undo stack when it differs. */
  closeBurst(): void {
    if (this.burstTimer !== null) clearTimeout(this.burstTimer);
    this.burstTimer = null;
    const start = this.burstStart;
    this.burstStart = null;
    if (start === null) return;
    const { store } = this.deps;
    if (start === store.getState().reportText) return;
    store.setState((s) => ({ undoStack: [...s.undoStack, start].slice(-UNDO_LIMIT), redoStack: [] }));
  }

  undo(): void {
    this.closeBurst();
    const { store } = this.deps;
    const { undoStack, reportText } = store.getState();
    if (undoStack.length === 0) return;
    const previous = undoStack[undoStack.length - 1];
    store.setState((s) => ({
      undoStack: s.undoStack.slice(0, -1),
      redoStack: [...s.redoStack, reportText],
      reportText: previous,
      editCount: s.editCount + 1,
    }));
  }

  redo(): void {
    this.closeBurst();
    const { store } = this.deps;
    const { redoStack, reportText } = store.getState();
    if (redoStack.length === 0) return;
    const next = redoStack[redoStack.length - 1];
    store.setState((s) => ({
      redoStack: s.redoStack.slice(0, -1),
      undoStack: [...s.undoStack, reportText].slice(-UNDO_LIMIT),
      reportText: next,
      editCount: s.editCount + 1,
    }));
  }

  /** Forgets a pending burst and save (a new generation, a version switch, Next case). */
  forget(): void {
    if (this.burstTimer !== null) clearTimeout(this.burstTimer);
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.burstTimer = null;
    this.saveTimer = null;
    this.burstStart = null;
  }

  /** Whether a change is waiting for its automatic save. */
  get hasPendingSave(): boolean {
    return this.saveTimer !== null;
  }

  /** Runs a waiting automatic save now (before the report is put away). */
  flushSave(): Promise<void> {
    if (this.saveTimer === null) return Promise.resolve();
    clearTimeout(this.saveTimer);
    this.saveTimer = null;
    return this.saveNow();
  }

  async saveNow(): Promise<void> {
    const { store } = this.deps;
    const { currentReport, reportText, viewedVersionId } = store.getState();
    if (!currentReport || currentReport.report_id <= 0 || viewedVersionId !== null) return;
    try {
      await this.deps.save(currentReport.report_id, reportText);
    } catch (error) {
      (this.deps.log ?? console).error('Auto-save failed:', error);
    }
  }

  dispose(): void {
    this.forget();
  }
}
