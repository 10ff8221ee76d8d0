/** A table whose column headers sort it; missing values stay at the bottom in both directions. */
import { ArrowDown, ArrowUp } from 'lucide-react';
import { useMemo, useState, type ReactNode } from 'react';
import { cn } from '../../core/ui';
import { nextSort, sortRows, type SortState } from './insightsFormat';

export interface Column<T> {
  key: string;
  label: string;
  /** What the column sorts by. */
  sortValue(row: T): unknown;
  render(row: T): ReactNode;
  align?: 'left' | 'right' | 'center';
  className?: string;
}

interface SortableTableProps<T> {
  label: string;
  columns: Column<T>[];
  rows: readonly T[];
  initialSort: SortState<string>;
  rowKey(row: T): string;
  onRowClick?(row: T): void;
  rowClassName?(row: T): string | undefined;
  rowTitle?(row: T): string | undefined;
  empty?: ReactNode;
}

const ALIGN = { left: 'text-left', right: 'text-right', center: 'text-center' } as const;

export function SortableTable<T>({ label, columns, rows, initialSort, rowKey, onRowClick, rowClassName, rowTitle, empty }: SortableTableProps<T>) {
  const [sort, setSort] = useState(initialSort);
  const sorted = useMemo(() => {
    const column = columns.find((c) => c.key === sort.key);
    return column ? sortRows(rows, column.sortValue, sort.direction) : [...rows];
  }, [columns, rows, sort]);

  if (rows.length === 0 && empty !== undefined) return <>{empty}</>;

  return (
    <div className="overflow-x-auto">
      <table aria-label={label} className="w-full border-collapse text-body">
        <thead>
          <tr className="border-b border-line">
            {columns.map((column) => {
              const active = column.key === sort.key;
              const Arrow = sort.direction === 'asc' ? ArrowUp : ArrowDown;
              return (
                <th
                  key={column.key}
                  scope="col"
                  aria-sort={active ? (sort.direction === 'asc' ? 'ascending' : 'descending') : 'none'}
                  className={cn('whitespace-nowrap px-3 py-2 text-caption font-semibold uppercase tracking-wide text-muted', ALIGN[column.align ?? 'left'])}
                >
                  <button
                    type="button"
                    className={cn('inline-flex items-center gap-1 hover:text-fg', active && 'text-fg')}
                    onClick={() => setSort((current) => nextSort(current, column.key))}
                  >
                    {column.label}
                    {active && <Arrow size={12} aria-hidden />}
                  </button>
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody>
          {sorted.map((row) => (
            <tr
              key={rowKey(row)}
              title={rowTitle?.(row)}
              tabIndex={onRowClick ? 0 : undefined}
              onClick={onRowClick ? () => onRowClick(row) : undefined}
              onKeyDown={
                onRowClick
                  ? (event) => {
                      if (event.key === 'Enter' || event.key === ' ') {
                        event.preventDefault();
                        onRowClick(row);
                      }
                    }
                  : undefined
              }
              className={cn(
                'border-b border-line last:border-b-0',
                onRowClick && 'cursor-pointer hover:bg-surface-2 focus-visible:bg-surface-2',
                rowClassName?.(row),
              )}
            >
              {columns.map((column) => (
                <td key={column.key} className={cn('px-3 py-2', ALIGN[column.align ?? 'left'], column.className)}>
                  {column.render(row)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
