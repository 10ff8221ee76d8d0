/**
 * Puts a report on the clipboard as HTML and plain text together where the clipboard takes several
 * formats, else as plain text; a refused rich write is retried once as plain text. Without HTML
 * (a plain-text paste profile) only the plain text is written.
 */

export interface ClipboardLike {
  write?: (items: ClipboardItem[]) => Promise<void>;
  writeText?: (text: string) => Promise<void>;
}

export type CopyOutcome = 'rich' | 'plain' | 'failed';

export async function writeReportToClipboard(
  content: { html: string | null; plain: string },
  clipboard: ClipboardLike | undefined = typeof navigator === 'undefined' ? undefined : navigator.clipboard,
  log: Pick<Console, 'error'> = console,
): Promise<CopyOutcome> {
  if (!clipboard) {
    log.error('Copy failed:', new Error('the clipboard is not available'));
    return 'failed';
  }
  const rich = content.html !== null && typeof ClipboardItem !== 'undefined' && typeof clipboard.write === 'function';
  try {
    if (rich) {
      await clipboard.write!([
        new ClipboardItem({
          'text/html': new Blob([content.html!], { type: 'text/html' }),
          'text/plain': new Blob([content.plain], { type: 'text/plain' }),
        }),
      ]);
      return 'rich';
    }
    await clipboard.writeText!(content.plain);
    return 'plain';
  } catch (error) {
    log.error('Copy failed:', error);
    if (!rich || typeof clipboard.writeText !== 'function') return 'failed';
    try {
      await clipboard.writeText(content.plain);
      return 'plain';
    } catch (retryError) {
      log.error('Copy failed:', retryError);
      return 'failed';
    }
  }
}
