import { describe, expect, it } from 'vitest';
import { addFiles, formatFileSize, isAcceptedFile } from './sampleFiles';

const file = (name: string, size: number, type = '') => ({ name, size, type });

describe('formatFileSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [1572864, '1.5 MB'],
  ])('%i bytes read %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

describe('isAcceptedFile', () => {
  it.each([
    ['a .docx by extension', file('Report.DOCX', 1), true],
    ['a .doc by extension', file('old.doc', 1), true],
    ['a PDF by media type alone', file('scan', 1, 'application/pdf'), true],
    ['plain text by media type', file('notes', 1, 'text/plain'), true],
    ['an image', file('photo.png', 1, 'image/png'), false],
    ['a name that only contains an extension', file('report.docx.zip', 1, 'application/zip'), false],
  ])('takes %s: %s', (_name, candidate, accepted) => {
    expect(isAcceptedFile(candidate)).toBe(accepted);
  });
});

describe('addFiles', () => {
  it('appends new files and skips one with the name and size of a listed file', () => {
    const first = addFiles([], [file('ct.docx', 1536)]);
    const second = addFiles(first.files, [file('ct.docx', 1536), file('mri.txt', 20)]);
    expect(second.files.map((f) => f.name)).toEqual(['ct.docx', 'mri.txt']);
  });

  it('keeps a file with the same name but another size, and skips repeats within one batch', () => {
    const { files } = addFiles([file('ct.docx', 10)], [file('ct.docx', 11), file('us.pdf', 5), file('us.pdf', 5)]);
    expect(files.map((f) => `${f.name}:${f.size}`)).toEqual(['ct.docx:10', 'ct.docx:11', 'us.pdf:5']);
  });

  it('leaves out files of other types and reports them', () => {
    const { files, unsupported } = addFiles([], [file('photo.png', 3, 'image/png'), file('ok.txt', 4)]);
    expect(files.map((f) => f.name)).toEqual(['ok.txt']);
    expect(unsupported.map((f) => f.name)).toEqual(['photo.png']);
  });
});
