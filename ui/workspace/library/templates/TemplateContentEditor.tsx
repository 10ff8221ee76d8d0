/** The editor of a template's content: section titles and the text under them, with three marks. */
import { Bold, Italic, Underline, type LucideIcon } from 'lucide-react';
import { useMemo, type ReactNode } from 'react';
import { createEditor } from 'slate';
import { withHistory } from 'slate-history';
import { Editable, Slate, useSlate, withReact, type RenderElementProps, type RenderLeafProps } from 'slate-react';
import { cn } from '../../../core/ui';
import type { TemplateDocument } from '../../../services/templates';
import { asSlateValue, asTemplateDocument, elementType, isMarkActive, toggleMark, withTemplateBreaks, type TemplateMark } from './templateEditing';

export const TEMPLATE_PLACEHOLDER = 'Start typing your template...';

function ElementView({ attributes, children, element }: RenderElementProps) {
  switch (elementType(element)) {
    case 'section':
      return (
        <section {...attributes} className="mb-4 border-l-2 border-line pl-3">
          {children}
        </section>
      );
    case 'reportTitle':
      return (
        <h2 {...attributes} className="text-title font-semibold text-fg">
          {children}
        </h2>
      );
    case 'reportSubTitle':
      return (
        <p {...attributes} className="mb-1 text-body text-muted">
          {children}
        </p>
      );
    case 'sectionTitle':
      return (
        <h3 {...attributes} className="mb-1 text-caption font-semibold uppercase tracking-wide text-accent">
          {children}
        </h3>
      );
    case 'h1':
      return (
        <h4 {...attributes} className="text-title font-semibold">
          {children}
        </h4>
      );
    case 'h2':
    case 'h3':
      return (
        <h5 {...attributes} className="text-body font-semibold">
          {children}
        </h5>
      );
    case 'ul':
      return (
        <ul {...attributes} className="list-disc pl-5">
          {children}
        </ul>
      );
    case 'ol':
      return (
        <ol {...attributes} className="list-decimal pl-5">
          {children}
        </ol>
      );
    case 'li':
      return <li {...attributes}>{children}</li>;
    default:
      return (
        <p {...attributes} className="min-h-[1.5em] text-body leading-relaxed">
          {children}
        </p>
      );
  }
}

function LeafView({ attributes, children, leaf }: RenderLeafProps) {
  const marks = leaf as { bold?: boolean; italic?: boolean; underline?: boolean };
  let content: ReactNode = children;
  if (marks.bold) content = <strong>{content}</strong>;
  if (marks.italic) content = <em>{content}</em>;
  if (marks.underline) content = <u>{content}</u>;
  return <span {...attributes}>{content}</span>;
}

const MARKS: { mark: TemplateMark; label: string; icon: LucideIcon }[] = [
  { mark: 'bold', label: 'Bold', icon: Bold },
  { mark: 'italic', label: 'Italic', icon: Italic },
  { mark: 'underline', label: 'Underline', icon: Underline },
];

function Toolbar() {
  const editor = useSlate();
  return (
    <div role="toolbar" aria-label="Formatting" className="flex gap-1 border-b border-line bg-surface-2 px-2 py-1.5">
      {MARKS.map(({ mark, label, icon: Icon }) => {
        const active = isMarkActive(editor, mark);
        return (
          <button
            key={mark}
            type="button"
            aria-label={label}
            aria-pressed={active}
            onMouseDown={(event) => {
              // Keep the selection in the text while the toggle is pressed.
              event.preventDefault();
              toggleMark(editor, mark);
            }}
            className={cn(
              'flex h-8 w-8 items-center justify-center rounded-md text-muted transition-colors hover:bg-surface hover:text-fg',
              active && 'bg-accent-soft text-accent',
            )}
          >
            <Icon size={15} />
          </button>
        );
      })}
    </div>
  );
}

const HOTKEYS: Record<string, TemplateMark> = { b: 'bold', i: 'italic', u: 'underline' };

export interface TemplateContentEditorProps {
  /** The document the editor starts with; later changes come back through `onChange` only. */
  initialValue: TemplateDocument;
  onChange?(doc: TemplateDocument): void;
  readOnly?: boolean;
  id?: string;
}

export function TemplateContentEditor({ initialValue, onChange, readOnly = false, id }: TemplateContentEditorProps) {
  const editor = useMemo(() => withTemplateBreaks(withHistory(withReact(createEditor()))), []);
  return (
    <div className="overflow-hidden rounded-control border border-line bg-surface focus-within:border-accent">
      <Slate
        editor={editor}
        initialValue={asSlateValue(initialValue)}
        onValueChange={(value) => onChange?.(asTemplateDocument(value))}
      >
        {!readOnly && <Toolbar />}
        <div className="min-h-[500px] max-h-[600px] overflow-y-auto px-4 py-3">
          <Editable
            id={id}
            aria-label="Template Content"
            readOnly={readOnly}
            placeholder={TEMPLATE_PLACEHOLDER}
            renderElement={(props) => <ElementView {...props} />}
            renderLeaf={(props) => <LeafView {...props} />}
            onKeyDown={(event) => {
              const mark = (event.ctrlKey || event.metaKey) && HOTKEYS[event.key.toLowerCase()];
              if (mark) {
                event.preventDefault();
                toggleMark(editor, mark);
              }
            }}
            className="min-h-full text-fg focus:outline-none"
          />
        </div>
      </Slate>
    </div>
  );
}
