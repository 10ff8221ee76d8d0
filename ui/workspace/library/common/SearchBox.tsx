/** The search field above a library list: a magnifier and a plain search input. */
import { Search } from 'lucide-react';
import { cn, controlClass } from '../../../core/ui';

export function SearchBox({ label, placeholder, value, onChange }: { label: string; placeholder: string; value: string; onChange(value: string): void }) {
  return (
    <div className="relative w-full max-w-sm">
      <Search size={16} className="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-muted" />
      <input
        type="search"
        aria-label={label}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className={cn(controlClass, 'pl-9')}
      />
    </div>
  );
}
