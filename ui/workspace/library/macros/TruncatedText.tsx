/** One line of text cut with an ellipsis; when it is cut, hovering shows the whole text. */
import { useRef, useState } from 'react';
import { cn } from '../../../core/ui';

export function TruncatedText({ text, className, as: Tag = 'span' }: { text: string; className?: string; as?: 'span' | 'h3' }) {
  const ref = useRef<HTMLElement>(null);
  const [cut, setCut] = useState(false);
  // Measured when the pointer arrives: the width depends on the layout at that moment.
  const measure = () => {
    const node = ref.current;
    setCut(node !== null && node.scrollWidth > node.clientWidth);
  };
  return (
    <Tag
      ref={ref as never}
      onPointerEnter={measure}
      title={cut ? text : undefined}
      className={cn('block min-w-0 truncate', className)}
    >
      {text}
    </Tag>
  );
}
