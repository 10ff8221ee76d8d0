/** QC reviews over "/api/v5/qc-review": parse preview, the edit stream, save, history, statistics. */
import { apiClient } from '../../core/api';
import { runStream, type StreamProtocol } from '../report/runStream';
import type { BackendClient } from '../shared/backend';
import { withQuery } from '../shared/query';
import { dispatchQcEvent } from './qcStreamEvents';
import { readHistoryPage, readParseResult, readSavedId, readStats } from './records';
import type {
  QcEditRequest,
  QcEditStreamHandlers,
  QcHistoryPage,
  QcParseResult,
  QcSaveRequest,
  QcStats,
} from './types';

export const QC_BASE = '/api/v5/qc-review';
export const QC_HISTORY_PAGE_SIZE = 20;

export const QC_STREAM: StreamProtocol<QcEditStreamHandlers> = {
  dispatch: dispatchQcEvent,
  logs: {
    timedOut: '[QC SSE] Stream timed out (no events for 4min)',
    endedEarly: '[QC SSE] Stream ended without done event',
    handlerFailed: '[QC SSE] Failed to handle event:',
    malformed: '[QC SSE] Ignoring malformed event:',
  },
};

/** Logs a failed operation with its fixed text and passes the error on. */
async function logged<T>(what: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    console.error(what, error);
    throw error;
  }
}

export function createQcReviewService(client: BackendClient) {
  return {
    parseSourceReport(sourceReport: string): Promise<QcParseResult> {
      return logged('Failed to parse source report:', async () =>
        readParseResult(await client.post(`${QC_BASE}/parse-report`, { source_report: sourceReport })),
      );
    },

    /**
     * Runs one edit over the shell's streaming request. Every ending reaches `onError` or
     * `onDone` exactly once; the promise settles when the stream is over and rejects only when
     * the request itself failed, after `onError` has been told.
     */
    editReportStream(request: QcEditRequest, handlers: QcEditStreamHandlers): Promise<void> {
      return logged('Failed to stream QC edit:', async () => {
        await runStream(`${QC_BASE}/edit-report-stream`, request, handlers, QC_STREAM);
      });
    },

    saveReview(request: QcSaveRequest): Promise<{ id: string }> {
      return logged('Failed to save QC review:', async () => readSavedId(await client.post(`${QC_BASE}/save`, request)));
    },

    listHistory(page = 1, pageSize = QC_HISTORY_PAGE_SIZE): Promise<QcHistoryPage> {
      return logged('Failed to load QC history:', async () =>
        readHistoryPage(await client.get(withQuery(`${QC_BASE}/history`, { page, page_size: pageSize }))),
      );
    },

    getStats(): Promise<QcStats> {
      return logged('Failed to load QC stats:', async () => readStats(await client.get(`${QC_BASE}/stats`)));
    },
  };
}

export type QcReviewService = ReturnType<typeof createQcReviewService>;

export const qcReviewService: QcReviewService = createQcReviewService(apiClient);
