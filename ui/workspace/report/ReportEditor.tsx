/**
 * The report editor: the report document with section headers drawn as such, bold and italic
 * toggles, undo history, and a whole-document swap when the report changes from outside.
 */
import { Bold, Italic, type LucideIcon } from 'lucide-react';
import { useCallback, useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { Node, type Descendant, type Element } from 'slate';
import { Editable, Slate, useSlate, type RenderElementProps, type RenderLeafProps } from 'slate-react';
import { cn } from '../../core/ui';
import { createReportEditor, isMarkActive, replaceDocument, toggleMark } from './editorCommands';
import { emptyDocument, type ReportDocument, type ReportMark } from './reportDocument';
import { isSectionHeaderLine } from './sections';
import type { ReportSlateEditor } from './slateTypes';
import './report.css';
import './report-editor.css';

export { createReportEditor, isMarkActive, replaceDocument, toggleMark } from './editorCommands';

export const EDITOR_PLACEHOLDER = 'Start typing your report...';
export const READ_ONLY_PLACEHOLDER = 'Viewing version (read-only)';

/** The number of words in a text; 0 for empty or blank text. */
export function countWords(text: string): number {
  const trimmed = text.trim();
  return trimmed === '' ? 0 : trimmed.split(/\s+/).length;
}

/** Extra drawing of one block (a mark of the meaning-change guard): a class and what follows the text. */
export interface BlockDecoration {
  className: string;
  aside: ReactNode;
  /** Names what the decoration shows: a block is drawn again only when its key changes. */
  key: string;
}

export type DecorateBlock = (blockText: string) => BlockDecoration | null;

/**
 * The decorating function given last, for the blocks to read. A new function (the guard's findings
 * changed) draws again only the blocks whose decoration changed, not the whole report.
 */
class DecorationSource {
  private decorate: DecorateBlock | undefined;
  private readonly listeners = new Set<() => void>();
  /** Each block's decoration under the function it was worked out with; blocks are immutable. */
  private readonly worked = new WeakMap<Element, { decorate: DecorateBlock | undefined; decoration: BlockDecoration | null }>();

  constructor(decorate: DecorateBlock | undefined) {
    this.decorate = decorate;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(decorate: DecorateBlock | undefined): void {
    if (decorate === this.decorate) return;
    this.decorate = decorate;
    for (const listener of this.listeners) listener();
  }

  decorationOf(element: Element): BlockDecoration | null {
    const decorate = this.decorate;
    if (!decorate || element.type === 'blockquote') return null;
    const known = this.worked.get(element);
    if (known && known.decorate === decorate) return known.decoration;
    const decoration = decorate(Node.string(element));
    this.worked.set(element, { decorate, decoration });
    return decoration;
  }

  keyOf(element: Element): string {
    const decoration = this.decorationOf(element);
    return decoration ? `${decoration.className}\u0000${decoration.key}` : '';
  }
}

/** A block with its decoration: the class added and the aside after the text, outside the editing. */
function DecoratedElement({ source, ...props }: RenderElementProps & { source: DecorationSource }) {
  const { element } = props;
  // Subscribed by key, so that a block whose decoration stays the same is not drawn again.
  useSyncExternalStore(source.subscribe, () => source.keyOf(element));
  const decoration = source.decorationOf(element);
  if (!decoration) return <ReportElementView {...props} />;
  return (
    <ReportElementView {...props} extra={decoration.className}>
      {props.children}
      {decoration.aside}
    </ReportElementView>
  );
}

function ReportElementView({ attributes, children, element, extra }: RenderElementProps & { extra?: string }) {
  switch (element.type) {
    case 'h1':
    case 'h2':
    case 'h3':
    case 'h4': {
      const Heading = element.type;
      return (
        <Heading {...attributes} className={cn('report-section-header report-editor-heading', extra)}>
          {children}
        </Heading>
      );
    }
    case 'blockquote':
      return (
        <blockquote {...attributes} className={cn('report-editor-quote', extra)}>
          {children}
        </blockquote>
      );
    case 'code':
      return (
        <pre {...attributes} className={cn('report-editor-code', extra)}>
          <code>{children}</code>
        </pre>
      );
    case 'pre':
      return (
        <pre {...attributes} className={cn('report-editor-pre', extra)}>
          {children}
        </pre>
      );
    case 'p':
    case 'h5':
    case 'h6': {
      // A paragraph whose text is a header line ("COMPARISON") is drawn as a section header.
      const header = isSectionHeaderLine(Node.string(element));
      return (
        <p {...attributes} className={cn(header ? 'report-section-header report-editor-heading' : 'report-editor-block', extra)}>
          {children}
        </p>
      );
    }
    default:
      // Lists, items and rules are plain blocks; no rule is drawn.
      return (
        <div {...attributes} className={cn('report-editor-block', extra)}>
          {children}
        </div>
      );
  }
}

/** Marks nest with code innermost, then bold, then italic, and underline outermost. */
function ReportLeafView({ attributes, children, leaf }: RenderLeafProps) {
  let content: ReactNode = children;
  if (leaf.code) content = <code className="report-editor-inline-code">{content}</code>;
  if (leaf.bold) content = <strong>{content}</strong>;
  if (leaf.italic) content = <em>{content}</em>;
  if (leaf.underline) content = <u>{content}</u>;
  return <span {...attributes}>{content}</span>;
}

function MarkToggle({ mark, label, Icon, disabled }: { mark: ReportMark; label: string; Icon: LucideIcon; disabled: boolean }) {
  const editor = useSlate();
  const active = isMarkActive(editor, mark);
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={active}
      disabled={disabled}
      className={cn(
        'inline-flex h-7 w-7 items-center justify-center rounded-control text-muted transition-colors',
        'hover:bg-surface-2 hover:text-fg disabled:cursor-not-allowed disabled:opacity-50',
        active && 'bg-accent-soft text-accent',
      )}
      // Acting on mouse-down, with the default prevented, keeps the editor's focus and selection.
      onMouseDown={(event) => {
        event.preventDefault();
        toggleMark(editor, mark);
      }}
      // A click without a pointer press comes from the keyboard (Enter or Space on the button).
      onClick={(event) => {
        if (event.detail === 0) toggleMark(editor, mark);
      }}
    >
      <Icon size={15} aria-hidden />
    </button>
  );
}

export interface ReportEditorProps {
  value: ReportDocument;
  onChange(doc: ReportDocument): void;
  readOnly?: boolean;
  className?: string;
  /**
   * The editor to show, for a page that controls the caret or the selection itself (inserting
   * dictated text, for example); one is created when absent.
   */
  editor?: ReportSlateEditor;
  /** Marks on blocks by their text (the meaning-change guard's findings). */
  decorateBlock?: DecorateBlock;
}

export function ReportEditor({ value, onChange, readOnly = false, className, editor: givenEditor, decorateBlock }: ReportEditorProps) {
  const [ownEditor] = useState(createReportEditor);
  const editor = givenEditor ?? ownEditor;
  // The last `value` given, and the document the editor shows as the parent knows it (the last
  // value given or the last change reported). Only a newly given value that is not the editor's
  // own change handed back is put in: a parent may echo every change or pass the same value on.
  const given = useRef<ReportDocument>(value);
  const known = useRef<ReportDocument>(value);
  // The editor's children right after a swap from outside, whose change is not reported back.
  const swapped = useRef<Descendant[] | null>(null);

  // Swapped in before the browser paints, so the old text is never drawn once more.
  useLayoutEffect(() => {
    if (value === given.current) return;
    given.current = value;
    if (value === known.current) return;
    known.current = value;
    replaceDocument(editor, value);
    swapped.current = editor.children;
  }, [editor, value]);

  const handleValueChange = useCallback(
    (doc: Descendant[]) => {
      if (doc === swapped.current) return;
      swapped.current = null;
      const next = doc as ReportDocument;
      known.current = next;
      onChange(next);
    },
    [onChange],
  );

  // The decorations reach the blocks through a source of their own, so that the block drawing
  // function stays the same and new findings draw only the blocks they concern.
  const [decorations] = useState(() => new DecorationSource(decorateBlock));
  useLayoutEffect(() => decorations.set(decorateBlock), [decorations, decorateBlock]);
  const renderElement = useCallback((props: RenderElementProps) => <DecoratedElement {...props} source={decorations} />, [decorations]);
  const renderLeaf = useCallback((props: RenderLeafProps) => <ReportLeafView {...props} />, []);

  return (
    <div className={cn('report-editor', className)}>
      <Slate editor={editor} initialValue={value.length > 0 ? value : emptyDocument()} onValueChange={handleValueChange}>
        <div className="report-editor-toolbar" role="toolbar" aria-label="Formatting">
          <MarkToggle mark="bold" label="Bold" Icon={Bold} disabled={readOnly} />
          <MarkToggle mark="italic" label="Italic" Icon={Italic} disabled={readOnly} />
        </div>
        <Editable
          className="report-editor-content"
          renderElement={renderElement}
          renderLeaf={renderLeaf}
          readOnly={readOnly}
          spellCheck={false}
          placeholder={readOnly ? READ_ONLY_PLACEHOLDER : EDITOR_PLACEHOLDER}
        />
      </Slate>
    </div>
  );
}
