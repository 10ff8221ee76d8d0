/** The sample files a user hands in for templates: which are taken, how they are listed. */

export const ACCEPTED_EXTENSIONS = ['.doc', '.docx', '.pdf', '.txt'];

export const ACCEPTED_MEDIA_TYPES = [
  'application/msword',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  'application/pdf',
  'text/plain',
];

/** The file chooser's filter. */
export const FILE_CHOOSER_ACCEPT = [...ACCEPTED_EXTENSIONS, ...ACCEPTED_MEDIA_TYPES].join(',');

const KIB = 1024;
const MIB = 1024 * 1024;

/** Bytes below a kilobyte, whole kilobytes below a megabyte, else megabytes with one decimal. */
export function formatFileSize(bytes: number): string {
  if (bytes < KIB) return `${bytes} B`;
  if (bytes < MIB) return `${Math.round(bytes / KIB)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}

/** A file is taken when its extension or its media type is one of the accepted ones. */
export function isAcceptedFile(file: Pick<File, 'name' | 'type'>): boolean {
  const name = file.name.toLowerCase();
  return ACCEPTED_EXTENSIONS.some((ext) => name.endsWith(ext)) || ACCEPTED_MEDIA_TYPES.includes(file.type);
}

const sameFile = (a: Pick<File, 'name' | 'size'>, b: Pick<File, 'name' | 'size'>) => a.name === b.name && a.size === b.size;

export interface AddedFiles<F> {
  /** The list with the new files appended. */
  files: F[];
  /** Files left out because their type is not accepted. */
  unsupported: F[];
}

/**
 * Appends the incoming files to the list. A file with the name and size of one already listed
 * (or earlier in the same batch) is skipped; files of other types are left out and reported.
 */
export function addFiles<F extends Pick<File, 'name' | 'size' | 'type'>>(listed: F[], incoming: Iterable<F>): AddedFiles<F> {
  const files = [...listed];
  const unsupported: F[] = [];
  for (const file of incoming) {
    if (!isAcceptedFile(file)) unsupported.push(file);
    else if (!files.some((known) => sameFile(known, file))) files.push(file);
  }
  return { files, unsupported };
}
