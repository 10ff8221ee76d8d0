/**
 * Report text as HTML while sections are regenerated and for a while after: headers of sections
 * still being regenerated pulse, new lines carry a green bar, removed lines are struck through.
 * The classes are the shared line styles of report.css.
 */
import { isSectionHeaderLine, sectionKey } from './sections';

const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;' };

export function escapeHtml(text: string): string {
  return text.replace(/[&<>]/g, (character) => ESCAPES[character]);
}

/** Escaped text with every run between double asterisks drawn bold. */
export function formatLine(text: string): string {
  return escapeHtml(text).replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>');
}

function block(content: string, className?: string): string {
  return className ? `<div class="${className}">${content}</div>` : `<div>${content}</div>`;
}

/** One block per line, concatenated without separators. */
export function renderDiffHtml(
  text: string,
  regeneratingSections: readonly string[],
  added: readonly string[],
  removed: readonly string[],
): string {
  const regenerating = new Set(regeneratingSections.map(sectionKey));
  const addedLines = new Set(added);
  const removedLines = new Set(removed);
  const blocks: string[] = [];
  for (const line of text.split('\n')) {
    const trimmed = line.trim();
    if (isSectionHeaderLine(line)) {
      const className = regenerating.has(sectionKey(line))
        ? 'report-section-header regenerating-section-header'
        : 'report-section-header';
      blocks.push(block(escapeHtml(trimmed), className));
    } else if (trimmed === '') {
      blocks.push(block('<br>'));
    } else if (removedLines.has(trimmed)) {
      blocks.push(block(formatLine(line), 'removed-line'));
    } else {
      blocks.push(block(formatLine(line), addedLines.has(trimmed) ? 'changed-line' : undefined));
    }
  }
  return blocks.join('');
}
