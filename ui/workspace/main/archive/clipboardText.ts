/** Plain text onto the clipboard; the clipboard is a parameter so tests can hand in their own. */

export interface TextClipboard {
  writeText(text: string): Promise<void>;
}

export async function writeTextToClipboard(
  text: string,
  clipboard: TextClipboard | undefined = typeof navigator === 'undefined' ? undefined : navigator.clipboard,
): Promise<void> {
  if (!clipboard) throw new Error('the clipboard is not available');
  await clipboard.writeText(text);
}
