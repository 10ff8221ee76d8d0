/**
 * The benchmark's page. It reads one long generation stream two ways and times each event from
 * the moment its bytes reach the page's script to the moment it is handled:
 *   - service: `reportService.generateReportStream` through the browser host's fetch reader and
 *     the stream's dispatch table, handled in the callbacks;
 *   - reference: a bare fetch reader in the same page (decode, split lines, parse JSON).
 * Arrival is stamped by a pass-through wrapper around `fetch` that both ways share: it reads
 * the network body eagerly and notes, per data line, when the chunk holding its line feed came.
 * A replay of the recorded body from memory then measures how many events per second each way
 * can handle when the server is not the limit.
 */
import { apiClient } from '../../ui/core/api';
import { reportService, type StreamCallbacks } from '../../ui/services/report';

const LINE_FEED = 0x0a;
const LOWER_D = 0x64;

/** Notes an arrival time for every line that starts with "d" (the data lines) as it completes. */
class LineStamper {
  private atLineStart = true;
  private inDataLine = false;
  constructor(private readonly arrivals: number[]) {}

  stamp(chunk: Uint8Array, at: number): void {
    for (let i = 0; i < chunk.length; i += 1) {
      const byte = chunk[i];
      if (this.atLineStart) {
        this.inDataLine = byte === LOWER_D;
        this.atLineStart = false;
      }
      if (byte === LINE_FEED) {
        if (this.inDataLine) this.arrivals.push(at);
        this.atLineStart = true;
        this.inDataLine = false;
      }
    }
  }
}

const realFetch = globalThis.fetch.bind(globalThis);

interface Capture {
  arrivals: number[];
  chunks: Uint8Array[];
  firstArrival: number;
}

/** What the next request's body will be: the network, or a recorded body from memory. */
let source: { kind: 'network' } | { kind: 'replay'; chunks: Uint8Array[] } = { kind: 'network' };
let capture: Capture = { arrivals: [], chunks: [], firstArrival: 0 };

globalThis.fetch = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
  // Each request notes into its own record, so a late chunk of an earlier one cannot mix in.
  const mine: Capture = { arrivals: [], chunks: [], firstArrival: 0 };
  capture = mine;
  const stamper = new LineStamper(mine.arrivals);
  const noteArrival = (chunk: Uint8Array) => {
    const at = performance.now();
    if (mine.firstArrival === 0) mine.firstArrival = at;
    stamper.stamp(chunk, at);
    mine.chunks.push(chunk);
  };
  if (source.kind === 'replay') {
    // The whole recorded body is there at once; each chunk counts as arriving when it is read.
    const queue = [...source.chunks];
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        const next = queue.shift();
        if (next === undefined) {
          controller.close();
          return;
        }
        noteArrival(next);
        controller.enqueue(next);
      },
    }, new CountQueuingStrategy({ highWaterMark: 0 }));
    return new Response(body, { status: 200, headers: { 'Content-Type': 'text/event-stream' } });
  }
  const response = await realFetch(input, init);
  if (!response.body) return response;
  const reader = response.body.getReader();
  // Pulls as soon as bytes are there, whether or not the reader behind is ready for them.
  const body = new ReadableStream<Uint8Array>({
    async pull(controller) {
      const { done, value } = await reader.read();
      if (done) {
        controller.close();
        return;
      }
      noteArrival(value);
      controller.enqueue(value);
    },
    cancel(reason) {
      return reader.cancel(reason);
    },
  }, new CountQueuingStrategy({ highWaterMark: 1 << 20 }));
  return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
};

export interface RunFigures {
  events: number;
  /** Events handled per second, from the first byte's arrival to the last event handled. */
  eventsPerSecond: number;
  p50Ms: number;
  p99Ms: number;
  maxMs: number;
  /** True when every data line that arrived was handled exactly once, in order. */
  complete: boolean;
  ending: string;
}

function percentile(sorted: number[], p: number): number {
  if (sorted.length === 0) return Number.NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function figures(latencies: number[], lastHandled: number, ending: string): RunFigures {
  const sorted = [...latencies].sort((a, b) => a - b);
  const span = (lastHandled - capture.firstArrival) / 1000;
  return {
    events: latencies.length,
    eventsPerSecond: latencies.length / span,
    p50Ms: percentile(sorted, 0.5),
    p99Ms: percentile(sorted, 0.99),
    maxMs: sorted[sorted.length - 1] ?? Number.NaN,
    complete: latencies.length === capture.arrivals.length,
    ending,
  };
}

const GENERATE = '/api/v3/report-generation/generate-report-stream';

/** The service: every callback takes the arrival of the event it was called for. */
async function throughService(transcript: string): Promise<RunFigures> {
  const latencies: number[] = [];
  let lastHandled = 0;
  const handled = () => {
    lastHandled = performance.now();
    latencies.push(lastHandled - capture.arrivals[latencies.length]);
  };
  const callbacks: Required<StreamCallbacks> = {
    onReportId: handled,
    onNodeComplete: handled,
    onToken: handled,
    onObservationLine: handled,
    onReportShell: handled,
    onObservationsDone: handled,
    onImpressionAdvice: handled,
    onChangeAnalysis: handled,
    onSectionComplete: handled,
    onFullRebuildRedirect: handled,
    onInterrupt: handled,
    onDone: handled,
    onError: handled,
  };
  const ending = await reportService.generateReportStream(transcript, 'bench', callbacks);
  return figures(latencies, lastHandled, ending);
}

/** The reference: the same request read by a bare fetch reader. */
async function throughBareReader(transcript: string): Promise<RunFigures> {
  const latencies: number[] = [];
  let lastHandled = 0;
  let ending = 'ended';
  const handle = (value: { event?: string }) => {
    lastHandled = performance.now();
    latencies.push(lastHandled - capture.arrivals[latencies.length]);
    if (value.event === 'done') ending = 'done';
  };
  const response = await fetch(apiClient.getBaseUrl() + GENERATE, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      Accept: 'text/event-stream',
      Authorization: `Bearer ${apiClient.getToken() ?? ''}`,
    },
    body: JSON.stringify({ transcript_text: transcript, report_id: 0, user_id: 'bench' }),
  });
  if (!response.ok || !response.body) throw new Error(`HTTP ${response.status}`);
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  // Pieces of the unfinished line, joined once its line feed comes (long report texts arrive
  // in many chunks, and re-joining them on every chunk would make the reference slow).
  let pending: string[] = [];
  const line = (text: string) => {
    if (text.startsWith('data: ')) handle(JSON.parse(text.slice(6)) as { event?: string });
  };
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    const text = decoder.decode(value, { stream: true });
    let start = 0;
    let feed = text.indexOf('\n');
    while (feed !== -1) {
      const piece = text.slice(start, feed);
      if (pending.length > 0) {
        pending.push(piece);
        line(pending.join(''));
        pending = [];
      } else {
        line(piece);
      }
      start = feed + 1;
      feed = text.indexOf('\n', start);
    }
    if (start < text.length) pending.push(text.slice(start));
  }
  return figures(latencies, lastHandled, ending);
}

export interface BenchResult {
  live: { service: RunFigures[]; reference: RunFigures[] };
  replay: { service: RunFigures[]; reference: RunFigures[] };
  bodyBytes: number;
  chunksPerBody: number;
}

async function bench(options: { baseUrl: string; token: string; transcript: string; rounds: number }): Promise<BenchResult> {
  apiClient.setBaseUrl(options.baseUrl);
  apiClient.setToken(options.token);
  const { transcript, rounds } = options;
  const result: BenchResult = {
    live: { service: [], reference: [] },
    replay: { service: [], reference: [] },
    bodyBytes: 0,
    chunksPerBody: 0,
  };
  // Warm-up of both ways (compilation, connection, the user's first request).
  source = { kind: 'network' };
  await throughService(transcript);
  await throughBareReader(transcript);
  // The two ways take turns going first, so that neither always meets the server warmer.
  for (let i = 0; i < rounds; i += 1) {
    if (i % 2 === 0) result.live.reference.push(await throughBareReader(transcript));
    result.live.service.push(await throughService(transcript));
    if (i % 2 === 1) result.live.reference.push(await throughBareReader(transcript));
  }
  const recorded = capture.chunks;
  result.bodyBytes = recorded.reduce((sum, chunk) => sum + chunk.length, 0);
  result.chunksPerBody = recorded.length;
  source = { kind: 'replay', chunks: recorded };
  for (let i = 0; i < rounds; i += 1) {
    if (i % 2 === 0) result.replay.reference.push(await throughBareReader(transcript));
    result.replay.service.push(await throughService(transcript));
    if (i % 2 === 1) result.replay.reference.push(await throughBareReader(transcript));
  }
  source = { kind: 'network' };
  return result;
}

declare global {
  interface Window {
    reportStreamBench: typeof bench;
  }
}

window.reportStreamBench = bench;
