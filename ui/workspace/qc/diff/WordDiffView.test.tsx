import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { WordDiffView } from './WordDiffView';

describe('WordDiffView', () => {
  it('draws kept text plain, added text marked as inserted and removed text struck through', () => {
    const { getByTestId } = render(<WordDiffView oldText="A mild effusion." newText="A moderate effusion." className="text-sm" />);
    const view = getByTestId('word-diff');
    expect(view).toHaveClass('text-sm');
    const removed = view.querySelector('del');
    const added = view.querySelector('ins');
    expect(removed).toHaveTextContent('mild');
    expect(removed).toHaveClass('line-through');
    expect(added).toHaveTextContent('moderate');
    expect(view.textContent).toBe('A mildmoderate effusion.');
  });

  it('shows an unchanged text without marks', () => {
    const { getByTestId } = render(<WordDiffView oldText="Normal." newText="Normal." />);
    expect(getByTestId('word-diff').querySelectorAll('ins, del')).toHaveLength(0);
  });
});
