/**
 * A validation card's text drawn as Markdown. The agents' text is untrusted: react-markdown shows
 * HTML in it as literal text (no raw-HTML plugin is added), links are not followed (a click would
 * navigate the app's own window away) and images are not fetched.
 */
import Markdown, { type Components } from 'react-markdown';
import { toCardMarkdown } from '../../../services/validator';
import { cn } from '../../../core/ui';

const COMPONENTS: Components = {
  p: ({ children }) => <p className="my-1.5 first:mt-0 last:mb-0">{children}</p>,
  a: ({ children }) => <span className="underline decoration-dotted underline-offset-2">{children}</span>,
  img: ({ alt }) => (alt ? <span>{alt}</span> : null),
  ul: ({ children }) => <ul className="my-1.5 list-disc space-y-0.5 pl-5">{children}</ul>,
  ol: ({ children }) => <ol className="my-1.5 list-decimal space-y-0.5 pl-5">{children}</ol>,
  h1: ({ children }) => <p className="my-1.5 font-semibold">{children}</p>,
  h2: ({ children }) => <p className="my-1.5 font-semibold">{children}</p>,
  h3: ({ children }) => <p className="my-1.5 font-semibold">{children}</p>,
  h4: ({ children }) => <p className="my-1.5 font-semibold">{children}</p>,
  h5: ({ children }) => <p className="my-1.5 font-semibold">{children}</p>,
  h6: ({ children }) => <p className="my-1.5 font-semibold">{children}</p>,
  strong: ({ children }) => <strong className="font-semibold text-fg">{children}</strong>,
  code: ({ children }) => <code className="rounded bg-surface-2 px-1 py-0.5 font-mono text-[0.85em]">{children}</code>,
  pre: ({ children }) => <pre className="my-1.5 overflow-x-auto rounded-control bg-surface-2 p-2">{children}</pre>,
  blockquote: ({ children }) => <blockquote className="my-1.5 border-l-2 border-line pl-3 italic">{children}</blockquote>,
  hr: () => <hr className="my-2 border-line" />,
};

export function CardMarkdown({ text, className }: { text: string; className?: string }) {
  if (text.trim() === '') return null;
  return (
    <div className={cn('break-words', className)}>
      <Markdown components={COMPONENTS}>
        {toCardMarkdown(text)}
      </Markdown>
    </div>
  );
}
