/**
 * The UI's gateway to the backend's report pipeline: generation and its resumes, surgical and
 * full regeneration as event streams, and the stored reports and their versions. Keeps no state
 * between calls.
 */
import { apiClient, NetworkError } from '../../core/api';
import type { Report, ReportVersion, ReportsPage, VersionsPage } from '../../core/records/types';
import { runStream } from './runStream';
import type {
  ListReportsParams,
  RegenerateResult,
  ReportChanges,
  StreamCallbacks,
  StreamEnding,
} from './types';

export const GENERATION_PATH = '/api/v3/report-generation';
export const REPORTS_PATH = '/api/v2/reports';
export const REGENERATION_PATH = '/api/v2/report-regeneration';
export const V3_REGENERATION_PATH = '/api/v3/report-regeneration';

export const DEFAULT_VERSION_LIMIT = 5;

type Check<T> = (answer: unknown) => answer is T;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const isInteger = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value);

const isReport: Check<Report> = (a): a is Report => isObject(a) && isInteger(a.report_id);
const isVersion: Check<ReportVersion> = (a): a is ReportVersion =>
  isObject(a) && isInteger(a.version_id) && isInteger(a.version_number);
const isReportsPage: Check<ReportsPage> = (a): a is ReportsPage =>
  isObject(a) && Array.isArray(a.reports) && a.reports.every(isReport) && isObject(a.pagination);
const isVersionsPage: Check<VersionsPage> = (a): a is VersionsPage =>
  isObject(a) && Array.isArray(a.versions) && a.versions.every(isVersion);
const isRegenerateResult: Check<RegenerateResult> = (a): a is RegenerateResult =>
  isObject(a) && typeof a.restructure_report === 'string';

/**
 * One request-and-answer operation: on failure, or on an answer without what the caller relies
 * on, logs `prefix` with the error and rethrows it.
 */
async function answered<T>(
  prefix: string,
  request: () => Promise<unknown>,
  check?: Check<T>,
  what?: string,
  message = `Unexpected answer from the server: ${what}`,
): Promise<T> {
  try {
    const answer = await request();
    if (check && !check(answer)) throw new NetworkError(message);
    return answer as T;
  } catch (error) {
    console.error(prefix, error);
    throw error;
  }
}

/** The path of one report; refuses an id that is not a stored report's id. */
function reportPath(reportId: number): string {
  if (!isInteger(reportId) || reportId <= 0) throw new NetworkError(`Invalid report id: ${String(reportId)}`);
  return `${REPORTS_PATH}/${reportId}`;
}

/** Starts a generation from a dictated transcript; may end with a question ("interrupt"). */
function generateReportStream(transcript: string, userId: string, callbacks: StreamCallbacks): Promise<StreamEnding> {
  return runStream(
    `${GENERATION_PATH}/generate-report-stream`,
    { transcript_text: transcript, report_id: 0, user_id: userId },
    callbacks,
  );
}

/** Resumes after the age, gender or study question with the transcript the answers complete. */
function resumeAgeGenderStudyStream(
  reportId: number,
  updatedTranscript: string,
  callbacks: StreamCallbacks,
): Promise<StreamEnding> {
  return runStream(
    `${GENERATION_PATH}/resume-age-gender-study-stream`,
    { report_id: reportId, updated_transcript: updatedTranscript },
    callbacks,
  );
}

/** Resumes after the template question: a template id, -1 to have one written, 0 for none. */
function resumeTemplateSelectionStream(
  reportId: number,
  selectedTemplateId: number,
  callbacks: StreamCallbacks,
): Promise<StreamEnding> {
  return runStream(
    `${GENERATION_PATH}/resume-template-selection-stream`,
    { report_id: reportId, selected_template_id: selectedTemplateId },
    callbacks,
  );
}

/**
 * Regenerates the sections an instruction touches. When the plan is a full rebuild (see
 * `needsFullRebuild`) or "full_rebuild_redirect" arrives, the caller runs a full regeneration
 * once this stream has ended.
 */
function surgicalRegenerateStream(
  instruction: string,
  reportId: number,
  userId: string,
  callbacks: StreamCallbacks,
): Promise<StreamEnding> {
  return runStream(
    `${V3_REGENERATION_PATH}/surgical-regenerate-stream`,
    { user_input: instruction, report_id: reportId, user_id: userId },
    callbacks,
  );
}

/** Writes the whole report again with a template. */
function fullRegenerateStream(
  reportId: number,
  userId: string,
  templateId: number,
  callbacks: StreamCallbacks,
): Promise<StreamEnding> {
  return runStream(
    `${V3_REGENERATION_PATH}/full-regenerate-stream`,
    { report_id: reportId, user_id: userId, template_id: templateId },
    callbacks,
  );
}

/** Regenerates the whole report in one request; the answer carries the new text. */
function regenerateReport(
  instruction: string,
  reportId: number,
  userId: string,
  templateId: number,
): Promise<RegenerateResult> {
  return answered(
    'Failed to regenerate report:',
    () =>
      apiClient.post(`${REGENERATION_PATH}/regenerate-report`, {
        user_input: instruction,
        report_id: reportId,
        user_id: userId,
        template_id: templateId,
      }),
    isRegenerateResult,
    'no report text',
    'Invalid response: restructure_report not found',
  );
}

/** A page of the user's reports; `page` and `page_size` are sent only when not zero. */
function listReports(params: ListReportsParams = {}): Promise<ReportsPage> {
  const query = new URLSearchParams();
  if (params.page) query.set('page', String(params.page));
  if (params.page_size) query.set('page_size', String(params.page_size));
  const search = query.toString();
  return answered(
    'Failed to list reports:',
    () => apiClient.get(search ? `${REPORTS_PATH}?${search}` : REPORTS_PATH),
    isReportsPage,
    'no list of reports',
  );
}

function getReportById(reportId: number): Promise<Report> {
  return answered('Failed to get report:', async () => apiClient.get(reportPath(reportId)), isReport, 'no report');
}

/** Saves over the current version. */
function updateReport(reportId: number, changes: ReportChanges): Promise<Report> {
  return answered(
    'Failed to update report:',
    async () => apiClient.put(reportPath(reportId), changes),
    isReport,
    'no report',
  );
}

async function deleteReport(reportId: number): Promise<void> {
  await answered('Failed to delete report:', async () => apiClient.delete(reportPath(reportId)));
}

/** The newest versions, newest first. */
function getReportVersions(reportId: number, limit: number = DEFAULT_VERSION_LIMIT): Promise<VersionsPage> {
  return answered(
    'Failed to get report versions:',
    async () => apiClient.get(`${reportPath(reportId)}/versions?limit=${encodeURIComponent(String(limit))}`),
    isVersionsPage,
    'no list of versions',
  );
}

/** Stores the text as a new version. */
function createNewVersion(reportId: number, content: ReportChanges): Promise<ReportVersion> {
  return answered(
    'Failed to create new version:',
    async () => apiClient.post(`${reportPath(reportId)}/versions`, content),
    isVersion,
    'no version',
  );
}

export const reportService = {
  generateReportStream,
  resumeAgeGenderStudyStream,
  resumeTemplateSelectionStream,
  surgicalRegenerateStream,
  fullRegenerateStream,
  regenerateReport,
  listReports,
  getReportById,
  updateReport,
  deleteReport,
  getReportVersions,
  createNewVersion,
};
