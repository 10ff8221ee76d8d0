export { QC_BASE, QC_HISTORY_PAGE_SIZE, QC_STREAM, createQcReviewService, qcReviewService } from './qcReviewService';
export type { QcReviewService } from './qcReviewService';
export { UNKNOWN_SSE_ERROR } from './qcStreamEvents';
export { QC_GENDERS, QC_MODALITIES } from './types';
export type {
  QcChangeAnalysis,
  QcEditExtras,
  QcEditRequest,
  QcEditResult,
  QcEditStreamHandlers,
  QcGender,
  QcHistoryItem,
  QcHistoryPage,
  QcHistoryPatient,
  QcIteration,
  QcModality,
  QcParsedSection,
  QcParseResult,
  QcPatientInfo,
  QcSaveRequest,
  QcSection,
  QcStats,
} from './types';
