import { Popover } from 'radix-ui';
import { Check, ChevronDown, Search, X } from 'lucide-react';
import { useState, type KeyboardEvent, type ReactNode } from 'react';
import { Spinner, cn, controlClass } from '../../../core/ui';

export interface SearchableOption {
  key: number;
  label: string;
  /** A second, quieter line or tag beside the label. */
  detail?: ReactNode;
}

export interface SearchableSelectProps {
  id?: string;
  /** The text of the chosen option, or null when none is chosen. */
  selectedLabel: string | null;
  selectedKey: number | null;
  placeholder: string;
  searchPlaceholder: string;
  query: string;
  onQuery(query: string): void;
  /** The options that match the query. */
  options: SearchableOption[];
  loading: boolean;
  loadingText: string;
  /** Shown when nothing matches a non-blank query. */
  noMatchText: string;
  /** Shown when there is nothing to choose at all. */
  noneText: string;
  onPick(key: number | null): void;
  disabled?: boolean;
  clearLabel: string;
}

/** A single-choice list with a search box, opened from a field-like button. */
export function SearchableSelect(props: SearchableSelectProps) {
  const { id, selectedLabel, selectedKey, placeholder, searchPlaceholder, query, onQuery, options, loading } = props;
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);

  const choose = (key: number) => {
    props.onPick(key);
    setOpen(false);
    onQuery('');
  };

  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setHighlight((h) => Math.min(h + 1, options.length - 1));
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight((h) => Math.max(h - 1, 0));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const option = options[highlight];
      if (option) choose(option.key);
    }
  };

  let list: ReactNode;
  if (loading)
    list = (
      <p className="flex items-center gap-2 px-3 py-4 text-body text-muted">
        <Spinner size={14} /> {props.loadingText}
      </p>
    );
  else if (options.length === 0)
    list = <p className="px-3 py-4 text-center text-body text-muted">{query.trim() ? props.noMatchText : props.noneText}</p>;
  else
    list = (
      <ul role="listbox" aria-label={placeholder} className="max-h-64 overflow-y-auto p-1">
        {options.map((option, index) => (
          <li
            key={option.key}
            role="option"
            aria-selected={option.key === selectedKey}
            onClick={() => choose(option.key)}
            onMouseEnter={() => setHighlight(index)}
            className={cn(
              'flex cursor-pointer items-center gap-2 rounded-md px-2 py-2 text-body',
              index === highlight && 'bg-accent-soft',
            )}
          >
            <span className="flex w-4 shrink-0 justify-center">
              {option.key === selectedKey && <Check size={14} className="text-accent" aria-hidden="true" />}
            </span>
            <span className="min-w-0 flex-1 truncate">{option.label}</span>
            {option.detail && <span className="shrink-0 text-caption text-muted">{option.detail}</span>}
          </li>
        ))}
      </ul>
    );

  return (
    <Popover.Root
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        setHighlight(0);
        if (!next) onQuery('');
      }}
    >
      <div className="relative">
        <Popover.Trigger asChild disabled={props.disabled}>
          <button
            id={id}
            type="button"
            className={cn(controlClass, 'flex items-center justify-between gap-2 pr-16 text-left', !selectedLabel && 'text-muted')}
          >
            <span className="min-w-0 truncate">{selectedLabel ?? placeholder}</span>
          </button>
        </Popover.Trigger>
        <span className="pointer-events-none absolute right-3 top-1/2 -translate-y-1/2 text-muted">
          <ChevronDown size={16} aria-hidden="true" />
        </span>
        {selectedKey !== null && !props.disabled && (
          <button
            type="button"
            aria-label={props.clearLabel}
            onClick={() => props.onPick(null)}
            className="absolute right-9 top-1/2 flex h-6 w-6 -translate-y-1/2 items-center justify-center rounded text-muted hover:bg-surface-2 hover:text-fg"
          >
            <X size={14} />
          </button>
        )}
      </div>
      <Popover.Portal>
        <Popover.Content
          align="start"
          sideOffset={4}
          onOpenAutoFocus={(event) => event.preventDefault()}
          className="z-[60] w-[var(--radix-popover-trigger-width)] min-w-64 rounded-control border border-line bg-surface text-fg shadow-card"
        >
          <div className="relative border-b border-line p-2">
            <Search size={14} className="pointer-events-none absolute left-4 top-1/2 -translate-y-1/2 text-muted" />
            <input
              autoFocus
              type="text"
              value={query}
              placeholder={searchPlaceholder}
              aria-label={searchPlaceholder}
              onChange={(event) => {
                onQuery(event.target.value);
                setHighlight(0);
              }}
              onKeyDown={onSearchKey}
              className={cn(controlClass, 'h-9 pl-8')}
            />
          </div>
          {list}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
