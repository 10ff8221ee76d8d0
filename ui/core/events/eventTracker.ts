/**
 * Usage events: queued on the page and sent to the collector in batches. The collector is
 * best-effort: requests carry no token, nothing is retried, and a failure never reaches a screen.
 */
import { settings } from '../settings';

export type Phase = 'stt' | 'generation' | 'template_selection' | 'session' | 'regeneration' | 'validation';

export interface UsageEvent {
  user_id: string;
  report_id: number | null;
  session_id: string;
  study_type: string | null;
  event_type: string;
  phase: Phase | (string & {});
  payload: Record<string, unknown>;
  timestamp: string;
  pipeline_version: 'v3';
}

export const FLUSH_INTERVAL_MS = 5000;
export const FLUSH_AT = 50;

type Post = (url: string, body: unknown) => void;

export interface TrackerOptions {
  collectorUrl?: () => string;
  post?: Post;
  newId?: () => string;
  /** Where the unload and visibility listeners go; none in tests that do not need them. */
  target?: Window | null;
}

function randomId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  // Secure-context pages always have randomUUID; this keeps plain-HTTP development working.
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** Sends without waiting; `keepalive` lets a flush at unload outlive the page. */
function postJson(url: string, body: unknown): void {
  try {
    void fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      keepalive: true,
    }).catch(() => {});
  } catch {
    // The collector is best-effort.
  }
}

/** 1 minus the share of positions where both texts agree; 0 when either is empty. */
export function editRatio(generated: string, copied: string): number {
  if (!generated || !copied) return 0;
  const shorter = Math.min(generated.length, copied.length);
  let same = 0;
  for (let i = 0; i < shorter; i++) if (generated[i] === copied[i]) same++;
  return 1 - same / Math.max(generated.length, copied.length);
}

export class EventTracker {
  private queue: UsageEvent[] = [];
  private userId = '';
  readonly sessionId: string;
  private readonly timer: ReturnType<typeof setInterval>;
  private readonly collectorUrl: () => string;
  private readonly post: Post;
  private readonly newId: () => string;

  constructor(options: TrackerOptions = {}) {
    this.collectorUrl = options.collectorUrl ?? (() => settings().collectorUrl);
    this.post = options.post ?? postJson;
    this.newId = options.newId ?? randomId;
    this.sessionId = this.newId();
    this.timer = setInterval(() => this.flush(), FLUSH_INTERVAL_MS);
    const target = options.target === undefined ? (typeof window === 'undefined' ? null : window) : options.target;
    target?.addEventListener('beforeunload', () => this.flush());
    target?.document.addEventListener('visibilitychange', () => {
      if (target.document.visibilityState === 'hidden') this.flush();
    });
  }

  /** Stops the timer (tests). */
  dispose(): void {
    clearInterval(this.timer);
  }

  setUserId(userId: string): void {
    this.userId = userId;
  }

  getUserId(): string {
    return this.userId;
  }

  /** Number of events waiting for the next batch. */
  get pending(): number {
    return this.queue.length;
  }

  enqueueRaw(eventType: string, phase: UsageEvent['phase'], payload: Record<string, unknown> = {}): void {
    const reportId = payload.report_id;
    const studyType = payload.study_type;
    this.queue.push({
      user_id: this.userId,
      report_id: typeof reportId === 'number' && reportId !== 0 ? reportId : null,
      session_id: this.sessionId,
      study_type: typeof studyType === 'string' && studyType !== '' ? studyType : null,
      event_type: eventType,
      phase,
      payload: dropUnknown(payload),
      timestamp: new Date().toISOString(),
      pipeline_version: 'v3',
    });
    if (this.queue.length >= FLUSH_AT) this.flush();
  }

  /** Sends everything queued as one batch; records queued meanwhile go into the next one. */
  flush(): void {
    if (this.queue.length === 0) return;
    const events = this.queue;
    this.queue = [];
    this.post(`${this.collectorUrl()}/api/v1/events/batch`, { events });
  }

  recordingStarted(studyType?: string | null) {
    this.enqueueRaw('recording_started', 'stt', { study_type: studyType });
  }
  recordingStopped(durationMs: number, charCount: number, studyType?: string | null) {
    this.enqueueRaw('recording_stopped', 'stt', { duration_ms: durationMs, transcript_char_count: charCount, study_type: studyType });
  }
  transcriptReceived(charCount: number, studyType?: string | null) {
    this.enqueueRaw('transcript_received', 'stt', { char_count: charCount, study_type: studyType });
  }
  reportGenerationStarted(reportId?: number | null, studyType?: string | null) {
    this.enqueueRaw('report_generation_started', 'generation', { report_id: reportId, study_type: studyType });
  }
  reportGenerationCompleted(
    reportId: number | null | undefined,
    latencyMs: number,
    studyType?: string | null,
    templateId?: number | null,
    templateAutoMatched?: boolean,
  ) {
    this.enqueueRaw('report_generation_completed', 'generation', {
      report_id: reportId,
      latency_ms: latencyMs,
      study_type: studyType,
      template_id: templateId,
      template_auto_matched: templateAutoMatched,
    });
  }
  reportGenerationError(reportId?: number | null, errorType = 'stream_error') {
    this.enqueueRaw('pipeline_error', 'generation', { report_id: reportId, error_type: errorType });
  }
  templateAutoMatched(reportId: number | null | undefined, templateId: number, templateName: string, confidence?: number | null, studyType?: string | null) {
    this.enqueueRaw('template_auto_matched', 'template_selection', {
      report_id: reportId,
      template_id: templateId,
      template_name: templateName,
      confidence,
      study_type: studyType,
    });
  }
  templateManuallySelected(
    reportId: number | null | undefined,
    originalTemplateId: number | null,
    selectedTemplateId: number,
    selectedTemplateName?: string | null,
    studyType?: string | null,
  ) {
    const method = selectedTemplateId === -1 ? 'ai_generate' : selectedTemplateId === 0 ? 'skip' : 'suggested';
    this.enqueueRaw('template_manually_selected', 'template_selection', {
      report_id: reportId,
      original_template_id: originalTemplateId,
      selected_template_id: selectedTemplateId,
      selected_template_name: selectedTemplateName,
      selection_method: method,
      study_type: studyType,
    });
  }
  interruptShown(reportId: number | null | undefined, interruptType: 'template_selection' | 'age_gender_study') {
    this.enqueueRaw('interrupt_shown', 'generation', { report_id: reportId, interrupt_type: interruptType });
  }
  interruptCancelled(reportId: number | null | undefined, interruptType: 'template_selection_input' | 'age_gender_study_input') {
    this.enqueueRaw('interrupt_cancelled', 'generation', { report_id: reportId, interrupt_type: interruptType });
  }
  newReportStarted() {
    this.enqueueRaw('new_report_started', 'session');
  }
  reportSaved(reportId: number | null | undefined, isNewVersion: boolean) {
    this.enqueueRaw('report_saved', 'session', { report_id: reportId, is_new_version: isNewVersion });
  }
  reportRegenerated(reportId: number | null | undefined, regenType = 'full', studyType?: string | null) {
    this.enqueueRaw('report_regenerated', 'regeneration', { report_id: reportId, regen_type: regenType, study_type: studyType });
  }
  validationFeedback(reportId: number | null | undefined, agentName: string, cardId: string, feedback: 'agree' | 'disagree') {
    this.enqueueRaw('validation_feedback', 'validation', { report_id: reportId, agent_name: agentName, card_id: cardId, feedback });
  }
  sessionStarted() {
    this.enqueueRaw('session_started', 'session');
  }
  reportCopied(
    reportId: number | null | undefined,
    editCount: number,
    regenCount: number,
    studyType?: string | null,
    ratio?: number,
  ) {
    this.enqueueRaw('report_copied', 'session', {
      report_id: reportId,
      edit_count: editCount,
      regen_count: regenCount,
      edit_ratio: ratio ?? 0,
      zero_touch: editCount === 0 && regenCount === 0,
      study_type: studyType,
    });
  }

  /** A surgical regeneration that changed sections, posted at once. */
  reportEdited(reportId: number, sectionsChanged: string[]) {
    if (!reportId || sectionsChanged.length === 0) return;
    this.post(`${this.collectorUrl()}/api/v1/events`, {
      user_id: this.userId,
      report_id: reportId,
      session_id: this.newId(),
      event_type: 'report_edited',
      phase: 'regeneration',
      payload: {
        edit_source: 'surgical',
        sections_changed: sectionsChanged,
        section_edits: Object.fromEntries(sectionsChanged.map((name) => [name, 1])),
        edit_ratio: 0,
      },
      pipeline_version: 'v3',
    });
  }

  /** A copy after manual edits: both texts, posted at once. Unedited copies send nothing. */
  manualEdit(reportId: number, reportUserId: string | null | undefined, studyType: string | null | undefined, previousText: string, currentText: string, editCount: number) {
    if (!previousText || editCount < 1) return;
    this.post(`${this.collectorUrl()}/api/v1/events/edit`, {
      report_id: reportId,
      user_id: reportUserId ?? '',
      session_id: this.newId(),
      study_type: studyType || null,
      previous_text: previousText,
      current_text: currentText,
      edit_source: 'manual',
    });
  }
}

/** Fields the caller does not know (undefined) are left out of the payload. */
function dropUnknown(payload: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(payload).filter(([, value]) => value !== undefined));
}

/** The page's one tracker. */
export const eventTracker = new EventTracker();
