/** The paste button's rules: what a clipboard read gives the review, and what the button says. */

export type PasteNotice = 'empty' | 'blocked';

export type PasteResult = { kind: 'pasted'; text: string } | { kind: PasteNotice };

/** How long the button shows its tick, or what went wrong, after a click. */
export const PASTE_FEEDBACK_MS = 1500;

/**
 * Reads the clipboard for a new source report. Text of nothing but white space counts as empty:
 * it could not be edited, and it would replace a real paste.
 */
export async function pasteFromClipboard(read: () => Promise<string>, log: Pick<Console, 'error'> = console): Promise<PasteResult> {
  let text: string;
  try {
    text = await read();
  } catch (error) {
    log.error('[QC PASTE] clipboard read failed:', error);
    return { kind: 'blocked' };
  }
  if (typeof text !== 'string' || text.trim() === '') return { kind: 'empty' };
  return { kind: 'pasted', text };
}

export function pasteTooltip(hasSource: boolean, notice: PasteNotice | null): string {
  if (notice === 'empty') return 'Clipboard is empty';
  if (notice === 'blocked') return 'Clipboard read blocked';
  return hasSource ? 'Source report pasted — click to replace' : 'Paste source report';
}
