import { describe, expect, it, vi } from 'vitest';
import { pasteCommandText, readClipboardText } from './clipboardText';

describe('reading the clipboard', () => {
  it.each([
    ['an asynchronous read that has text', async () => 'FINDINGS:', () => 'ignored', 'FINDINGS:'],
    ['an empty asynchronous read, then the paste command', async () => '', () => 'FINDINGS:', 'FINDINGS:'],
    ['a refused asynchronous read, then the paste command', () => Promise.reject(new Error('denied')), () => 'FINDINGS:', 'FINDINGS:'],
    ['an empty read and an empty paste', async () => '', () => '', ''],
    ['an empty read and a refused paste command', async () => '', () => null, ''],
  ])('%s', async (_, readText, pasteCommand, expected) => {
    expect(await readClipboardText({ readText }, pasteCommand)).toBe(expected);
  });

  it('rejects when both ways are refused', async () => {
    await expect(readClipboardText({ readText: () => Promise.reject(new Error('denied')) }, () => null)).rejects.toThrow('denied');
    await expect(readClipboardText(undefined, () => null)).rejects.toThrow('the clipboard cannot be read here');
  });

  it('the paste command gives the focus back and leaves nothing behind', () => {
    const field = document.createElement('input');
    document.body.appendChild(field);
    field.focus();
    const execCommand = vi.fn(() => {
      (document.activeElement as HTMLTextAreaElement).value = 'pasted text';
      return true;
    });
    Object.assign(document, { execCommand });
    expect(pasteCommandText()).toBe('pasted text');
    expect(execCommand).toHaveBeenCalledWith('paste');
    expect(document.activeElement).toBe(field);
    expect(document.querySelectorAll('textarea')).toHaveLength(0);
    execCommand.mockReturnValue(false);
    expect(pasteCommandText()).toBeNull();
    field.remove();
  });
});
