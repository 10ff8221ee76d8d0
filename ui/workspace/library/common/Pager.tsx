import { ChevronLeft, ChevronRight } from 'lucide-react';
import { Button } from '../../../core/ui';
import { pageWindow } from './pageWindow';

export interface PagerProps {
  page: number;
  totalPages: number;
  summary: string;
  onPage(page: number): void;
  disabled?: boolean;
}

/** The summary line, "Previous", up to five page numbers and "Next". */
export function Pager({ page, totalPages, summary, onPage, disabled = false }: PagerProps) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 pt-2 text-caption text-muted">
      <span>{summary}</span>
      <nav aria-label="Pages" className="flex items-center gap-1">
        <Button variant="secondary" size="sm" disabled={disabled || page <= 1} onClick={() => onPage(page - 1)}>
          <ChevronLeft size={14} aria-hidden="true" />
          Previous
        </Button>
        {pageWindow(page, totalPages).map((n) => (
          <Button
            key={n}
            variant={n === page ? 'primary' : 'ghost'}
            size="sm"
            className="min-w-8 px-2"
            aria-current={n === page ? 'page' : undefined}
            disabled={disabled}
            onClick={() => n !== page && onPage(n)}
          >
            {n}
          </Button>
        ))}
        <Button variant="secondary" size="sm" disabled={disabled || page >= totalPages} onClick={() => onPage(page + 1)}>
          Next
          <ChevronRight size={14} aria-hidden="true" />
        </Button>
      </nav>
    </div>
  );
}
