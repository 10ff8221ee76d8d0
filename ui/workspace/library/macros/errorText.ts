/** The text a toast or an error box shows for a failure. */

/** The error's `detail` (the backend's word), else its message, else the fallback. */
export function errorText(error: unknown, fallback: string): string {
  if (typeof error === 'object' && error !== null) {
    const detail = (error as { detail?: unknown }).detail;
    if (typeof detail === 'string' && detail.trim() !== '') return detail;
  }
  return error instanceof Error && error.message ? error.message : fallback;
}
