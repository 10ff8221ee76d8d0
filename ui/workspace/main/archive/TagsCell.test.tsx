import { act, render, screen } from '@testing-library/react';
import { Tooltip } from 'radix-ui';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TagsCell } from './TagsCell';

// jsdom lays nothing out: the cell is given a width and each chip 8 px per character.
let cellWidth = 0;

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(() => cellWidth);
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    return { width: (this.textContent ?? '').length * 8 } as DOMRect;
  });
});

afterEach(() => {
  cellWidth = 0;
});

const visibleChips = () =>
  screen.queryAllByText(/./, { ignore: '[aria-hidden="true"] *, script, style' }).map((el) => el.textContent);

function showCell(tags: string[] | null) {
  return render(
    <Tooltip.Provider>
      <TagsCell tags={tags} />
    </Tooltip.Provider>,
  );
}

describe('the diagnostic tags cell', () => {
  it('shows the chips that fit and counts the rest', () => {
    // "Mass" 32 px, "Chronic infarct" 120 px, "Nodule" 48 px: the first needs 32 + 4 + 55.
    cellWidth = 100;
    showCell(['mass', 'chronic infarct', 'nodule']);
    expect(visibleChips()).toEqual(['Mass', '+2 more']);
  });

  it('shows every chip when they fit', () => {
    cellWidth = 400;
    showCell(['mass', 'nodule']);
    expect(visibleChips()).toEqual(['Mass', 'Nodule']);
  });

  it('measures again when the tags change', () => {
    cellWidth = 100;
    const view = showCell(['mass', 'chronic infarct']);
    expect(visibleChips()).toEqual(['Mass', '+1 more']);
    view.rerender(
      <Tooltip.Provider>
        <TagsCell tags={['mass', 'cyst']} />
      </Tooltip.Provider>,
    );
    expect(visibleChips()).toEqual(['Mass', 'Cyst']);
  });

  it('measures again shortly after, once the layout has settled', () => {
    vi.useFakeTimers();
    try {
      cellWidth = 0;
      showCell(['mass', 'chronic infarct', 'nodule']);
      expect(visibleChips()).toEqual(['Mass', 'Chronic infarct', 'Nodule']);
      cellWidth = 100;
      act(() => vi.advanceTimersByTime(100));
      expect(visibleChips()).toEqual(['Mass', '+2 more']);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([[null], [[]]])('reads "None" without tags (%j)', (tags) => {
    showCell(tags);
    expect(screen.getByText('None')).toBeInTheDocument();
  });
});
