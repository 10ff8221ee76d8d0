/** A text field that grows with its text, so a report section reads as a whole without scrolling. */
import { useLayoutEffect, useRef, type TextareaHTMLAttributes } from 'react';
import { cn } from '../../core/ui';

export function AutoSizeTextarea({ className, value, ...rest }: TextareaHTMLAttributes<HTMLTextAreaElement> & { value: string }) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${el.scrollHeight}px`;
  }, [value]);
  return <textarea ref={ref} rows={1} value={value} className={cn('block w-full resize-none overflow-hidden', className)} {...rest} />;
}
