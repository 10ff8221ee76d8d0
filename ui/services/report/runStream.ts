/**
 * Runs one report stream: asks the host to read the server's event stream, dispatches each
 * message in order, and ends the stream exactly once, by the server's own ending, by four minutes
 * of silence, or when the request is over without one.
 */
import { apiClient } from '../../core/api';
import { Channel, invoke } from '../../core/host';
import { dispatchFor, type Dispatch } from './streamEvents';
import type { StreamCallbacks, StreamEnding } from './types';

/** How often the inactivity watchdog looks. */
export const WATCHDOG_TICK_MS = 10_000;
/** Silence after which a stream is given up. */
export const SILENCE_LIMIT_MS = 240_000;

export const TIMED_OUT = 'Stream timed out';
export const ENDED_UNEXPECTEDLY = 'Stream ended unexpectedly';
/** For a failed request whose error carries no text. */
export const REQUEST_FAILED = 'Stream request failed';

/**
 * What makes one family of streams: how a message is dispatched and the log lines it writes.
 * The report streams and the QC edit stream share the runner and differ only here.
 */
export interface StreamProtocol<C extends { onError: (message: string) => void }> {
  dispatch: (message: unknown) => Dispatch<C>;
  logs: {
    /** Followed by the path. */
    timedOut: string;
    /** Followed by the path. */
    endedEarly: string;
    /** Followed by the message and the error. */
    handlerFailed: string;
    /** Followed by the problem and the message. */
    malformed: string;
  };
}

/** The report generation and regeneration streams. */
export const REPORT_STREAM: StreamProtocol<StreamCallbacks> = {
  dispatch: dispatchFor,
  logs: {
    timedOut: '[SSE] Stream timed out (no events for 4min) for',
    endedEarly: '[SSE] Stream ended without done event for',
    handlerFailed: 'Failed to handle SSE event:',
    malformed: '[SSE] Ignoring malformed event:',
  },
};

/** Runs a callback so that neither a throw nor a rejection reaches the stream. */
function guarded(run: () => unknown, message: unknown, logLine: string): void {
  const report = (error: unknown) => console.error(logLine, message, error);
  try {
    const result = run();
    if (result && typeof (result as PromiseLike<unknown>).then === 'function') {
      (result as PromiseLike<unknown>).then(undefined, report);
    }
  } catch (error) {
    report(error);
  }
}

function errorText(error: unknown): string {
  if (error instanceof Error && error.message !== '') return error.message;
  const text = error === undefined || error === null ? '' : String(error);
  return text === '' ? REQUEST_FAILED : text;
}

/**
 * Posts `body` (sent as JSON text) to the backend `path` as a streaming request and dispatches
 * its events to `callbacks`. Resolves with how the stream ended; rejects only when the request
 * itself failed, after `onError` has been told.
 */
export function runStream<C extends { onError: (message: string) => void } = StreamCallbacks>(
  path: string,
  body: unknown,
  callbacks: C,
  protocol: StreamProtocol<C> = REPORT_STREAM as unknown as StreamProtocol<C>,
): Promise<StreamEnding> {
  const { dispatch: dispatchMessage, logs } = protocol;
  return new Promise<StreamEnding>((resolve, reject) => {
    let finished = false;
    let lastMessageAt = Date.now();

    const watchdog = setInterval(() => {
      if (finished) {
        clearInterval(watchdog);
        return;
      }
      if (Date.now() - lastMessageAt > SILENCE_LIMIT_MS) {
        finish();
        console.warn(logs.timedOut, path);
        guarded(() => callbacks.onError(TIMED_OUT), null, logs.handlerFailed);
        resolve('timeout');
      }
    }, WATCHDOG_TICK_MS);

    function finish(): void {
      finished = true;
      clearInterval(watchdog);
      // Nothing more is read from this stream; the host drops whatever still arrives.
      channel.close();
    }

    const channel = new Channel<unknown>((message) => {
      if (finished) return;
      lastMessageAt = Date.now();
      const dispatch = dispatchMessage(message);
      switch (dispatch.kind) {
        case 'skip':
          return;
        case 'malformed':
          console.warn(logs.malformed, dispatch.problem, message);
          return;
        case 'call':
          guarded(() => dispatch.run(callbacks), message, logs.handlerFailed);
          return;
        case 'end':
          finish();
          guarded(() => dispatch.run(callbacks), message, logs.handlerFailed);
          resolve(dispatch.ending);
      }
    });

    const request = async () => {
      const token = await apiClient.getFirebaseToken();
      await invoke('stream_sse_request', {
        url: apiClient.getBaseUrl() + path,
        body: JSON.stringify(body),
        authToken: token ?? null,
        onEvent: channel,
      });
    };

    request().then(
      () => {
        if (finished) return;
        finish();
        console.warn(logs.endedEarly, path);
        guarded(() => callbacks.onError(ENDED_UNEXPECTEDLY), null, logs.handlerFailed);
        resolve('ended');
      },
      (error: unknown) => {
        // A stream that already ended has nothing more to report.
        if (finished) return;
        finish();
        guarded(() => callbacks.onError(errorText(error)), null, logs.handlerFailed);
        reject(error);
      },
    );
  });
}
