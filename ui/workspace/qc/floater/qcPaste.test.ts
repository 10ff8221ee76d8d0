import { describe, expect, it, vi } from 'vitest';
import { pasteFromClipboard, pasteTooltip } from './qcPaste';

describe('pasting the source report', () => {
  it.each([
    ['a report', 'FINDINGS:\nLungs are clear.', { kind: 'pasted', text: 'FINDINGS:\nLungs are clear.' }],
    ['nothing', '', { kind: 'empty' }],
    ['only white space', ' \n\t ', { kind: 'empty' }],
  ])('a clipboard holding %s', async (_, text, expected) => {
    expect(await pasteFromClipboard(async () => text)).toEqual(expected);
  });

  it('a refused read is logged and reported as blocked', async () => {
    const log = { error: vi.fn() };
    const refusal = new DOMException('denied', 'NotAllowedError');
    expect(await pasteFromClipboard(() => Promise.reject(refusal), log)).toEqual({ kind: 'blocked' });
    expect(log.error).toHaveBeenCalledWith('[QC PASTE] clipboard read failed:', refusal);
  });

  it.each([
    [false, null, 'Paste source report'],
    [true, null, 'Source report pasted — click to replace'],
    [true, 'empty', 'Clipboard is empty'],
    [false, 'blocked', 'Clipboard read blocked'],
  ] as const)('the tooltip with a source %s and notice %s', (hasSource, notice, tooltip) => {
    expect(pasteTooltip(hasSource, notice)).toBe(tooltip);
  });
});
