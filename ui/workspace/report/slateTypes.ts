/**
 * The editor framework's document types are the report document's: elements are report blocks and
 * text nodes are report leaves with their marks.
 */
import type { BaseEditor } from 'slate';
import type { HistoryEditor } from 'slate-history';
import type { ReactEditor } from 'slate-react';
import type { ReportElement, ReportLeaf } from './reportDocument';

export type ReportSlateEditor = BaseEditor & ReactEditor & HistoryEditor;

declare module 'slate' {
  interface CustomTypes {
    Editor: ReportSlateEditor;
    Element: ReportElement;
    Text: ReportLeaf;
  }
}
