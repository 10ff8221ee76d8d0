import { useMemo } from 'react';
import { cn } from '../../../core/ui';
import { wordDiff } from './wordDiff';

export interface WordDiffViewProps {
  oldText: string;
  newText: string;
  className?: string;
}

/** The new text with its word changes: added words on green, removed ones on red and struck through. */
export function WordDiffView({ oldText, newText, className }: WordDiffViewProps) {
  const pieces = useMemo(() => wordDiff(oldText, newText), [oldText, newText]);
  return (
    <div className={cn('whitespace-pre-wrap break-words', className)} data-testid="word-diff">
      {pieces.map((piece, index) =>
        piece.kind === 'same' ? (
          <span key={index}>{piece.text}</span>
        ) : piece.kind === 'added' ? (
          <ins key={index} className="rounded-sm bg-success/20 text-fg no-underline" data-diff="added">
            {piece.text}
          </ins>
        ) : (
          <del key={index} className="rounded-sm bg-danger-soft text-danger line-through" data-diff="removed">
            {piece.text}
          </del>
        ),
      )}
    </div>
  );
}
