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

/**
 * The editing command "paste" into a field of its own, put back where it was found. The desktop
 * program's web view lets its page paste this way, while its asynchronous clipboard reads come
 * back empty for text that another application copied. Answers null when the command is refused.
 */
export function pasteCommandText(doc: Document = document): string | null {
  const previous = doc.activeElement instanceof HTMLElement ? doc.activeElement : null;
  const field = doc.createElement('textarea');
  field.setAttribute('aria-hidden', 'true');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  field.style.pointerEvents = 'none';
  doc.body.appendChild(field);
  try {
    field.focus();
    const pasted = typeof doc.execCommand === 'function' && doc.execCommand('paste');
    return pasted ? field.value : null;
  } finally {
    field.remove();
    previous?.focus();
  }
}

/**
 * The clipboard's text; rejects when the clipboard cannot be read (absent or refused). An empty
 * asynchronous read is checked once more through the paste command before it counts as empty.
 */
export async function readClipboardText(
  clipboard: TextClipboard | undefined = systemClipboard(),
  pasteCommand: () => string | null = () => pasteCommandText(),
): Promise<string> {
  let text = '';
  let refusal: unknown = null;
  try {
    if (!clipboard?.readText) throw new Error('the clipboard cannot be read here');
    text = await clipboard.readText();
  } catch (error) {
    refusal = error;
  }
  if (text !== '') return text;
  const pasted = pasteCommand();
  if (pasted !== null) return pasted;
  if (refusal !== null) throw refusal;
  return '';
}

/** Puts `text` on the clipboard; rejects when the clipboard refuses it. */
export async function writeClipboardText(text: string, clipboard: TextClipboard | undefined = systemClipboard()): Promise<void> {
  if (!clipboard?.writeText) throw new Error('the clipboard cannot be written here');
  await clipboard.writeText(text);
}
