import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHost } from '../../core/host';
import { MockRejection, installMockShell, type MockShell } from '../../core/host/mockHost';
import { ShortcutCard, SAVED_NOTE_MS } from './ShortcutCard';
import type { ShortcutCardVariant } from './shortcutCards';
import { GLOBAL_SHORTCUT_KEY, MIC_SHORTCUT_KEY, PTT_SHORTCUT_KEY } from './shortcutStorage';

type Answer = (cmd: string, args: Record<string, unknown>) => unknown;

let shell: MockShell;
let answer: Answer;

beforeEach(() => {
  answer = () => null;
  shell = installMockShell((cmd, args) => answer(cmd, args));
  setHost(null);
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
  vi.useRealTimers();
});

const caps = () => within(screen.getByLabelText('Current shortcut')).getAllByText(/.+/, { selector: 'kbd' }).map((k) => k.textContent);
const captureBox = () => screen.getByRole('textbox', { name: 'Shortcut capture' });
const press = (code: string, flags: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(captureBox(), { code, ...flags });
const click = async (name: string) => {
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name }));
  });
};

describe('recording a new key', () => {
  it('waits for a complete chord, registers it with the shell, stores it and shows the note for 2 s', async () => {
    vi.useFakeTimers();
    render(<ShortcutCard variant="floater" mac={false} />);
    expect(caps()).toEqual(['Shift', 'X']);
    expect(screen.queryByRole('button', { name: 'Reset to Default' })).toBeNull();

    await click('Customize');
    expect(captureBox()).toHaveFocus();
    expect(screen.getByText('Press your desired key combination...')).toBeInTheDocument();

    press('ControlLeft', { ctrlKey: true });
    expect(caps()).toEqual(['Ctrl']);
    expect(captureBox()).toBeInTheDocument();

    press('KeyK', { ctrlKey: true, shiftKey: true });
    expect(screen.queryByRole('textbox', { name: 'Shortcut capture' })).toBeNull();
    expect(caps()).toEqual(['Ctrl', 'Shift', 'K']);

    await click('Save Shortcut');
    expect(shell.calls).toEqual([{ cmd: 'update_global_shortcut', args: { modifiers: ['CONTROL', 'SHIFT'], code: 'KeyK' } }]);
    expect(JSON.parse(localStorage.getItem(GLOBAL_SHORTCUT_KEY)!)).toEqual({
      modifiers: ['CONTROL', 'SHIFT'],
      code: 'KeyK',
      display: 'Ctrl + Shift + K',
    });
    expect(screen.getByRole('status')).toHaveTextContent('Shortcut saved successfully');
    expect(screen.queryByRole('button', { name: 'Save Shortcut' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Reset to Default' })).toBeInTheDocument();

    act(() => vi.advanceTimersByTime(SAVED_NOTE_MS - 1));
    expect(screen.getByRole('status')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('swallows the keys it captures', () => {
    render(<ShortcutCard variant="floater" mac={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Customize' }));
    const outside = vi.fn();
    window.addEventListener('keydown', outside);
    const notCancelled = fireEvent.keyDown(captureBox(), { code: 'KeyS', ctrlKey: true });
    window.removeEventListener('keydown', outside);
    expect(notCancelled).toBe(false);
    expect(outside).not.toHaveBeenCalled();
  });

  it('takes the focus back when it loses it, but not from another card capturing', async () => {
    vi.useFakeTimers();
    render(
      <>
        <ShortcutCard variant="mic" mac={false} />
        <ShortcutCard variant="floater" mac={false} />
      </>,
    );
    const [micCustomize, floaterCustomize] = screen.getAllByRole('button', { name: 'Customize' });
    fireEvent.click(micCustomize);
    const micBox = captureBox();
    act(() => micBox.blur());
    act(() => vi.runOnlyPendingTimers());
    expect(micBox).toHaveFocus();

    fireEvent.click(floaterCustomize);
    const [, floaterBox] = screen.getAllByRole('textbox', { name: 'Shortcut capture' });
    act(() => vi.runOnlyPendingTimers());
    expect(floaterBox).toHaveFocus();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('takes a bare function key on the push-to-talk card only', () => {
    const { unmount } = render(<ShortcutCard variant="ptt" mac={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Customize' }));
    expect(screen.getByText('Press your desired key or combo…')).toBeInTheDocument();
    press('F8');
    expect(screen.getByRole('button', { name: 'Save Shortcut' })).toBeInTheDocument();
    unmount();

    render(<ShortcutCard variant="floater" mac={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Customize' }));
    press('F8');
    expect(captureBox()).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Save Shortcut' })).toBeNull();
  });

  it('drops the pending keys on Cancel', () => {
    render(<ShortcutCard variant="floater" mac={true} />);
    fireEvent.click(screen.getByRole('button', { name: 'Customize' }));
    press('AltLeft', { altKey: true });
    expect(caps()).toEqual(['⌥']);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(caps()).toEqual(['⇧', 'X']);
    expect(screen.queryByRole('button', { name: 'Save Shortcut' })).toBeNull();
  });

  it('reads "Saving..." and is disabled while the shell registers the key', async () => {
    let release: () => void = () => {};
    answer = () => new Promise<null>((resolve) => (release = () => resolve(null)));
    render(<ShortcutCard variant="ptt" mac={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Customize' }));
    press('F8');
    await click('Save Shortcut');
    expect(screen.getByRole('button', { name: 'Saving...' })).toBeDisabled();
    expect(localStorage.getItem(PTT_SHORTCUT_KEY)).toBeNull();
    await act(async () => release());
    expect(JSON.parse(localStorage.getItem(PTT_SHORTCUT_KEY)!)).toMatchObject({ modifiers: [], code: 'F8' });
  });

  it('saves the mic shortcut without the shell and tells this window', async () => {
    const changed = vi.fn();
    window.addEventListener('mic-shortcut-changed', changed);
    render(<ShortcutCard variant="mic" mac={false} />);
    expect(caps()).toEqual(['Ctrl', 'R']);
    fireEvent.click(screen.getByRole('button', { name: 'Customize' }));
    press('KeyM', { altKey: true });
    await click('Save Shortcut');
    window.removeEventListener('mic-shortcut-changed', changed);
    expect(shell.calls).toEqual([]);
    expect(changed).toHaveBeenCalledTimes(1);
    expect(JSON.parse(localStorage.getItem(MIC_SHORTCUT_KEY)!)).toEqual({ modifiers: ['ALT'], code: 'KeyM', display: 'Alt + M' });
  });
});

describe('a refused key', () => {
  it.each<[ShortcutCardVariant, string, string]>([
    ['floater', 'Failed to register shortcut: key is ALREADY grabbed', 'This shortcut is already in use by another application. Please try a different combination.'],
    ['qcFloater', 'Failed to register shortcut: Occupied', 'This shortcut is already in use by another application. Pick a different combo.'],
    ['ptt', 'Failed to register PTT shortcut: already registered', 'That key is already in use by another shortcut. Pick a different one.'],
    ['floater', 'Invalid key code: F13', 'Invalid key code: F13'],
  ])('on the %s card, "%s" shows "%s" and nothing is stored', async (variant, refusal, shown) => {
    answer = () => {
      throw new MockRejection(refusal);
    };
    render(<ShortcutCard variant={variant} mac={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Customize' }));
    press('F13', { shiftKey: true });
    await click('Save Shortcut');
    expect(screen.getByRole('alert')).toHaveTextContent(shown);
    expect(screen.queryByRole('status')).toBeNull();
    expect(localStorage.length).toBe(0);

    fireEvent.click(screen.getByRole('button', { name: 'Customize' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('reset to default', () => {
  it('registers the default, removes the stored key and hides the button', async () => {
    localStorage.setItem(GLOBAL_SHORTCUT_KEY, JSON.stringify({ modifiers: ['ALT'], code: 'KeyQ', display: 'Alt + Q' }));
    render(<ShortcutCard variant="floater" mac={false} />);
    expect(caps()).toEqual(['Alt', 'Q']);
    await click('Reset to Default');
    expect(shell.calls).toEqual([{ cmd: 'update_global_shortcut', args: { modifiers: ['SHIFT'], code: 'KeyX' } }]);
    expect(localStorage.getItem(GLOBAL_SHORTCUT_KEY)).toBeNull();
    expect(caps()).toEqual(['Shift', 'X']);
    expect(screen.getByRole('status')).toHaveTextContent('Shortcut saved successfully');
    expect(screen.queryByRole('button', { name: 'Reset to Default' })).toBeNull();
  });

  it.each([
    ['the refusal text', new MockRejection('Failed to unregister shortcuts: X error'), 'Failed to unregister shortcuts: X error'],
    ['the fallback for an empty refusal', new MockRejection(''), 'Failed to reset shortcut'],
  ])('keeps the stored key and shows %s when the shell refuses', async (_name, refusal, shown) => {
    const stored = JSON.stringify({ modifiers: [], code: 'F8', display: 'F8' });
    localStorage.setItem(PTT_SHORTCUT_KEY, stored);
    answer = () => {
      throw refusal;
    };
    render(<ShortcutCard variant="ptt" mac={false} />);
    await click('Reset to Default');
    expect(screen.getByRole('alert')).toHaveTextContent(shown);
    expect(localStorage.getItem(PTT_SHORTCUT_KEY)).toBe(stored);
    expect(caps()).toEqual(['F8']);
  });

  it('resets the mic shortcut locally and tells this window', async () => {
    localStorage.setItem(MIC_SHORTCUT_KEY, JSON.stringify({ modifiers: ['ALT'], code: 'KeyM', display: '⌥ + M' }));
    const changed = vi.fn();
    window.addEventListener('mic-shortcut-changed', changed);
    render(<ShortcutCard variant="mic" mac={true} />);
    await click('Reset to Default');
    window.removeEventListener('mic-shortcut-changed', changed);
    expect(caps()).toEqual(['⌘', 'R']);
    expect(localStorage.getItem(MIC_SHORTCUT_KEY)).toBeNull();
    expect(changed).toHaveBeenCalledTimes(1);
    expect(shell.calls).toEqual([]);
  });
});
