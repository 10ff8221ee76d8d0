/** Text edited in place; the new text is taken over when the field loses focus. */
import { cn } from '../../../core/ui';

export function Editable({ value, onCommit, className, label }: { value: string; onCommit(text: string): void; className?: string; label: string }) {
  return (
    <span
      // A new value from outside (a style choice) replaces whatever was being typed.
      key={value}
      role="textbox"
      aria-label={label}
      contentEditable
      suppressContentEditableWarning
      spellCheck={false}
      onBlur={(event) => {
        const text = event.currentTarget.textContent ?? '';
        if (text !== value) onCommit(text);
      }}
      className={cn('qf-editable rounded-[4px] outline-none', className)}
    >
      {value}
    </span>
  );
}
