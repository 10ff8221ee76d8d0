/**
 * Leaving a screen with unsaved changes: the screen that holds them marks itself dirty and
 * registers how to ask; whoever navigates away asks first.
 */

type Ask = () => Promise<boolean>;

let dirty = false;
let ask: Ask | null = null;

export const leaveGuard = {
  /** The screen's changes are (not) saved. */
  setDirty(value: boolean): void {
    dirty = value;
  },
  isDirty(): boolean {
    return dirty;
  },
  /** How the dirty screen asks the user (a dialog); null when it goes away. */
  setAsk(next: Ask | null): void {
    ask = next;
  },
  /** Resolves true when leaving may go ahead: nothing unsaved, or the user agreed. */
  async confirmLeave(): Promise<boolean> {
    if (!dirty || !ask) return true;
    const leave = await ask();
    if (leave) dirty = false;
    return leave;
  },
};
