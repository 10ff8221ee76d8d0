import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetFloaterState, useFloaterStore } from './floaterState';
import { AUTOSAVE_MS, ReportEdits, UNDO_BURST_MS, UNDO_LIMIT } from './reportEdits';

describe('report edits in the panel', () => {
  const save = vi.fn(async () => undefined);
  let edits: ReportEdits;
  const state = () => useFloaterStore.getState();

  beforeEach(() => {
    vi.useFakeTimers();
    resetFloaterState();
    useFloaterStore.setState({ currentReport: { report_id: 7 }, reportText: 'FINDINGS:\nLiver normal.' });
    save.mockClear();
    edits = new ReportEdits({ store: useFloaterStore, save });
  });
  afterEach(() => {
    edits.dispose();
    vi.useRealTimers();
  });

  it('undo after typing restores the text as it was before the burst', () => {
    edits.change('FINDINGS:\nLiver normal. S');
    edits.change('FINDINGS:\nLiver normal. Sp');
    edits.change('FINDINGS:\nLiver normal. Spleen.');
    vi.advanceTimersByTime(UNDO_BURST_MS);
    expect(state().undoStack).toEqual(['FINDINGS:\nLiver normal.']);
    expect(state().editCount).toBe(3);

    edits.undo();
    expect(state().reportText).toBe('FINDINGS:\nLiver normal.');
    expect(state().redoStack).toEqual(['FINDINGS:\nLiver normal. Spleen.']);
    edits.redo();
    expect(state().reportText).toBe('FINDINGS:\nLiver normal. Spleen.');
  });

  it('undo in the middle of a burst closes the burst first', () => {
    edits.change('A');
    edits.undo();
    expect(state().reportText).toBe('FINDINGS:\nLiver normal.');
  });

  it('with an empty undo stack nothing happens', () => {
    edits.undo();
    expect(state().reportText).toBe('FINDINGS:\nLiver normal.');
    expect(state().redoStack).toEqual([]);
  });

  it('keeps only the newest 50 bursts', () => {
    for (let i = 0; i < UNDO_LIMIT + 5; i++) {
      edits.change(`text ${i}`);
      vi.advanceTimersByTime(UNDO_BURST_MS);
    }
    const stack = state().undoStack;
    expect(stack).toHaveLength(UNDO_LIMIT);
    expect(stack[0]).toBe('text 4');
    expect(stack[stack.length - 1]).toBe(`text ${UNDO_LIMIT + 3}`);
  });

  it('a new edit clears the redo stack', () => {
    edits.change('B');
    vi.advanceTimersByTime(UNDO_BURST_MS);
    edits.undo();
    expect(state().redoStack).toHaveLength(1);
    edits.change('C');
    vi.advanceTimersByTime(UNDO_BURST_MS);
    expect(state().redoStack).toEqual([]);
  });

  it('saves 1.5 s after the last change, once', async () => {
    edits.change('one');
    vi.advanceTimersByTime(AUTOSAVE_MS - 100);
    edits.change('two');
    vi.advanceTimersByTime(AUTOSAVE_MS - 1);
    expect(save).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(save).toHaveBeenCalledTimes(1);
    expect(save).toHaveBeenCalledWith(7, 'two');
  });

  it('an older version on view takes no snapshot and is never saved', async () => {
    useFloaterStore.setState({ viewedVersionId: 3 });
    edits.change('edited old version');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS * 2);
    expect(save).not.toHaveBeenCalled();
    expect(state().undoStack).toEqual([]);
  });

  it('a failed save is logged and the text stays', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    save.mockRejectedValueOnce(new Error('down'));
    edits.change('kept');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(error).toHaveBeenCalledWith('Auto-save failed:', expect.any(Error));
    expect(state().reportText).toBe('kept');
    error.mockRestore();
  });

  it('a waiting save runs at once when the report is put away', async () => {
    edits.change('last words');
    expect(edits.hasPendingSave).toBe(true);
    await edits.flushSave();
    expect(save).toHaveBeenCalledWith(7, 'last words');
    expect(edits.hasPendingSave).toBe(false);
  });
});
