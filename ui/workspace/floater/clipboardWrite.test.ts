import { describe, expect, it, vi } from 'vitest';
import { writeReportToClipboard } from './clipboardWrite';

class FakeItem {
  constructor(readonly parts: Record<string, Blob>) {}
}

describe('copying the report', () => {
  const content = { html: '<b>FINDINGS:</b>', plain: 'FINDINGS:' };
  const log = { error: vi.fn() };

  it('writes HTML and plain text together when the clipboard takes several formats', async () => {
    vi.stubGlobal('ClipboardItem', FakeItem);
    const write = vi.fn(async () => {});
    expect(await writeReportToClipboard(content, { write, writeText: vi.fn() }, log)).toBe('rich');
    const [[items]] = write.mock.calls as unknown as [[FakeItem[]]];
    expect(Object.keys(items[0].parts).sort()).toEqual(['text/html', 'text/plain']);
    expect(items[0].parts['text/html']).toMatchObject({ type: 'text/html', size: content.html.length });
    expect(items[0].parts['text/plain']).toMatchObject({ type: 'text/plain', size: content.plain.length });
    vi.unstubAllGlobals();
  });

  it('falls back to plain text once when the rich write is refused', async () => {
    vi.stubGlobal('ClipboardItem', FakeItem);
    const writeText = vi.fn(async () => {});
    const outcome = await writeReportToClipboard(content, { write: vi.fn(async () => Promise.reject(new Error('denied'))), writeText }, log);
    expect(outcome).toBe('plain');
    expect(writeText).toHaveBeenCalledWith('FINDINGS:');
    expect(log.error).toHaveBeenCalledWith('Copy failed:', expect.any(Error));
    vi.unstubAllGlobals();
  });

  it('reports a failure when both writes are refused', async () => {
    vi.stubGlobal('ClipboardItem', FakeItem);
    const refuse = vi.fn(async () => Promise.reject(new Error('denied')));
    expect(await writeReportToClipboard(content, { write: refuse, writeText: refuse }, log)).toBe('failed');
    vi.unstubAllGlobals();
  });

  it('writes only plain text for a plain-text paste profile, even where HTML could go', async () => {
    vi.stubGlobal('ClipboardItem', FakeItem);
    const write = vi.fn(async () => {});
    const writeText = vi.fn(async () => {});
    expect(await writeReportToClipboard({ html: null, plain: 'FINDINGS:' }, { write, writeText }, log)).toBe('plain');
    expect(write).not.toHaveBeenCalled();
    expect(writeText).toHaveBeenCalledWith('FINDINGS:');
    vi.unstubAllGlobals();
  });

  it('writes plain text where the clipboard takes only text', async () => {
    vi.stubGlobal('ClipboardItem', undefined);
    const writeText = vi.fn(async () => {});
    expect(await writeReportToClipboard(content, { writeText }, log)).toBe('plain');
    vi.unstubAllGlobals();
  });
});
