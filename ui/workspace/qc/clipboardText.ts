/**
 * Plain text to and from the system clipboard for the QC screens. The clipboard is reached only
 * here, so a test can hand in its own.
 */

export interface TextClipboard {
  readText?: () => Promise<string>;
  writeText?: (text: string) => Promise<void>;
}

function systemClipboard(): TextClipboard | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator.clipboard;
}

/** The clipboard's text; rejects when the clipboard cannot be read (absent or refused). */
export async function readClipboardText(clipboard: TextClipboard | undefined = systemClipboard()): Promise<string> {
  if (!clipboard?.readText) throw new Error('the clipboard cannot be read here');
  return clipboard.readText();
}

/** Puts `text` on the clipboard; rejects when the clipboard refuses it. */
export async function writeClipboardText(text: string, clipboard: TextClipboard | undefined = systemClipboard()): Promise<void> {
  if (!clipboard?.writeText) throw new Error('the clipboard cannot be written here');
  await clipboard.writeText(text);
}
