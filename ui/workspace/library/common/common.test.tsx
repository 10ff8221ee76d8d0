import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CopyIdChip } from './CopyIdChip';
import { DRAWER_EXIT_MS, Drawer } from './Drawer';
import { Pager } from './Pager';
import { pageWindow } from './pageWindow';
import { useDebouncedValue } from './useDebouncedValue';

afterEach(() => vi.useRealTimers());

describe('pageWindow', () => {
  it.each([
    ['every page when there are five or fewer', 2, 4, [1, 2, 3, 4]],
    ['exactly five pages', 5, 5, [1, 2, 3, 4, 5]],
    ['no pages', 1, 0, []],
    ['the first five near the start', 3, 9, [1, 2, 3, 4, 5]],
    ['the last five near the end', 7, 9, [5, 6, 7, 8, 9]],
    ['the last five on the last page', 9, 9, [5, 6, 7, 8, 9]],
    ['two either side in the middle', 5, 9, [3, 4, 5, 6, 7]],
    ['two either side just past the start', 4, 9, [2, 3, 4, 5, 6]],
  ])('gives %s', (_name, page, total, expected) => {
    expect(pageWindow(page, total)).toEqual(expected);
  });
});

describe('Pager', () => {
  it('shows the summary and moves by number, Previous and Next', () => {
    const onPage = vi.fn();
    render(<Pager page={1} totalPages={8} summary="Page 1 of 8 (90 total templates)" onPage={onPage} />);
    expect(screen.getByText('Page 1 of 8 (90 total templates)')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Previous/ })).toBeDisabled();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Previous', '1', '2', '3', '4', '5', 'Next']);
    fireEvent.click(screen.getByRole('button', { name: '4' }));
    fireEvent.click(screen.getByRole('button', { name: /Next/ }));
    expect(onPage.mock.calls).toEqual([[4], [2]]);
  });

  it('offers nothing while disabled', () => {
    render(<Pager page={2} totalPages={3} summary="s" onPage={vi.fn()} disabled />);
    for (const button of screen.getAllByRole('button')) expect(button).toBeDisabled();
  });
});

describe('CopyIdChip', () => {
  it('copies the id, shows a tick for a second and keeps the click from the card', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const onCard = vi.fn();
    render(
      <div onClick={onCard}>
        <CopyIdChip id={42} />
      </div>,
    );
    expect(screen.getByText('ID: 42')).toBeInTheDocument();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy ID 42' }));
    });
    expect(writeText).toHaveBeenCalledWith('42');
    expect(onCard).not.toHaveBeenCalled();
    expect(screen.getByLabelText('Copied')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(999));
    expect(screen.getByLabelText('Copied')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByLabelText('Copied')).not.toBeInTheDocument();
  });

  it('shows no tick when the clipboard refuses', async () => {
    const writeText = vi.fn().mockRejectedValue(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<CopyIdChip id="abc" />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy ID abc' }));
    });
    expect(screen.queryByLabelText('Copied')).not.toBeInTheDocument();
  });
});

describe('Drawer', () => {
  function Harness() {
    const [open, setOpen] = useState(true);
    return (
      <Drawer open={open} title="Edit Template" onClose={() => setOpen(false)} footer={<button type="button">Save</button>}>
        <p>Body</p>
      </Drawer>
    );
  }

  it('stays on the page for the exit animation after closing, then leaves', () => {
    vi.useFakeTimers();
    render(<Harness />);
    expect(screen.getByRole('dialog', { name: 'Edit Template' })).toBeInTheDocument();
    expect(screen.getByText('Save')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    act(() => vi.advanceTimersByTime(DRAWER_EXIT_MS - 1));
    expect(screen.getByText('Body')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText('Body')).not.toBeInTheDocument();
  });
});

describe('useDebouncedValue', () => {
  function Echo({ value }: { value: string }) {
    return <span data-testid="settled">{useDebouncedValue(value, 300)}</span>;
  }

  it('follows the value only once it has been still for the delay', () => {
    vi.useFakeTimers();
    const { rerender } = render(<Echo value="a" />);
    rerender(<Echo value="ab" />);
    act(() => vi.advanceTimersByTime(200));
    rerender(<Echo value="abc" />);
    act(() => vi.advanceTimersByTime(299));
    expect(screen.getByTestId('settled')).toHaveTextContent(/^a$/);
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByTestId('settled')).toHaveTextContent('abc');
  });
});
