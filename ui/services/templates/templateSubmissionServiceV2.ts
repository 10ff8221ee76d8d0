/**
 * Sample reports handed in so that the service derives templates from them: pasted text or
 * uploaded files. Kept in its own module so that it loads only when the dialog is used.
 */
import { apiClient } from '../../core/api';
import type { BackendClient } from '../shared/backend';
import { isObject } from '../shared/responses';

const BASE = '/api/v2/template-submissions';

/** A file the service could not turn into a template while others in the same upload succeeded. */
export interface RefusedFile {
  file_name: string;
  detail: string;
}

export interface UploadOutcome {
  refused: RefusedFile[];
}

/**
 * The files of an upload that were refused. Success does not depend on this answer: any shape
 * that is not understood counts as nothing refused.
 */
function refusedFiles(answer: unknown): RefusedFile[] {
  if (!isObject(answer) || !Array.isArray(answer.submissions)) return [];
  return answer.submissions.flatMap((entry) =>
    isObject(entry) && entry.status === 'refused'
      ? [{ file_name: String(entry.file_name ?? ''), detail: String(entry.detail ?? '') }]
      : [],
  );
}

export function createTemplateSubmissionService(client: BackendClient) {
  return {
    async pasteText(text: string): Promise<void> {
      await client.post(`${BASE}/paste`, { text });
    },

    /** Sends every file under the form field "files", each with its own file name. */
    async uploadFiles(files: Iterable<File>): Promise<UploadOutcome> {
      const form = new FormData();
      for (const file of files) form.append('files', file, file.name);
      return { refused: refusedFiles(await client.postForm(`${BASE}/upload`, form)) };
    },
  };
}

export type TemplateSubmissionService = ReturnType<typeof createTemplateSubmissionService>;

export const templateSubmissionServiceV2: TemplateSubmissionService = createTemplateSubmissionService(apiClient);
