/**
 * The report view's state machine: loading, saving, versions, validation, section and whole-report
 * regeneration and the template change. It talks to the services it is given and publishes one
 * state object; the component only draws that state and forwards clicks.
 */
import type { ConfirmOptions } from '../../../core/app/DialogProvider';
import type { NotifyOptions } from '../../../core/app/NotificationProvider';
import { versionText } from '../../../core/records/display';
import type { AgentOutput, ReportVersion } from '../../../core/records/types';
import type { reportService as ReportServiceValue, StreamCallbacks } from '../../../services/report';
import type { ValidatorService } from '../../../services/validator';
import type { TemplateChoice } from '../../../services/templates';
import { emptyDocument, parseReportText, serializeReport, type ReportDocument } from '../../report/reportDocument';
import {
  createSectionRegeneration,
  DifferenceDisplay,
  type SectionRegenerationView,
} from '../../report/sectionRegeneration';
import type { ArchiveRow } from '../archiveRow';
import {
  canonicalText,
  isUnsaved,
  messageOf,
  reportIdOf,
  savedAsMessage,
  toVersionEntry,
  visiblePreview,
  withBareHeaders,
  type VersionEntry,
} from './detailModel';

/** How many versions the view fetches and lists. */
export const VERSION_LIMIT = 5;
export const SURGICAL_VALIDATION_DELAY_MS = 200;
export const REGENERATION_VALIDATION_DELAY_MS = 100;
export const COPIED_MS = 2000;
/**
 * How long typing pauses before the header's unsaved mark and the footer's word count catch up;
 * the keys themselves only touch the editor.
 */
export const SUMMARY_DELAY_MS = 250;
/** How many report texts keep their saved form at hand. */
const SAVED_FORMS_KEPT = 8;

export type LoadStatus = 'loading' | 'ready' | 'failed' | 'missing';

export interface DetailState {
  status: LoadStatus;
  /**
   * The document the editor is to show: it changes when text comes from outside the editor
   * (loading, versions, regeneration), not on every key. `documentText()` reads what the editor
   * holds now.
   */
  document: ReportDocument;
  /** Counts the times the document was replaced from outside the editor (the caret goes to the start). */
  replacements: number;
  /**
   * The document as report text, for the word count: current after every replacement, and
   * `SUMMARY_DELAY_MS` after typing pauses.
   */
  text: string;
  /** Whether the report has changes that are not stored; see `unsaved()` for the exact answer at any moment. */
  unsaved: boolean;
  currentVersion: number | null;
  totalVersions: number;
  versions: VersionEntry[];
  /** The id of the older version shown read-only; null while the latest is edited. */
  viewedVersionId: number | null;
  /** The report text as last loaded or saved, in the editor's saved form. */
  savedCanonical: string | null;
  templateId: number | null;
  /** Set when the template was changed here; otherwise the name comes from the template list. */
  templateName: string | null;
  saving: boolean;
  validating: boolean;
  regenerating: boolean;
  surgicalStreaming: boolean;
  differenceShown: boolean;
  templateStreaming: boolean;
  skeleton: boolean;
  results: AgentOutput[];
  /** Why the last validation failed; null after one that answered. */
  validationError: string | null;
  resultsOpen: boolean;
  /** The difference display; the editor is replaced by it while set. */
  difference: SectionRegenerationView | null;
  /** The template change's stream preview; null when none is shown. */
  preview: string | null;
  regenerationError: string | null;
  banner: string | null;
  /** Instructions submitted in this view, in order. */
  history: string[];
  copied: boolean;
}

type ReportCalls = Pick<
  typeof ReportServiceValue,
  | 'getReportById'
  | 'getReportVersions'
  | 'updateReport'
  | 'createNewVersion'
  | 'surgicalRegenerateStream'
  | 'fullRegenerateStream'
  | 'regenerateReport'
>;

export interface DetailDeps {
  reports: ReportCalls;
  validator: Pick<ValidatorService, 'validateReport'>;
  notify: {
    showSuccess(message: string, options?: NotifyOptions): unknown;
    showError(message: string, options?: NotifyOptions): unknown;
  };
  confirm(options: ConfirmOptions): Promise<boolean>;
  /** Writes the report text to the clipboard; resolves false when it could not. */
  copy(text: string): Promise<boolean>;
  userId(): string;
  onSaved(): void;
  /** Forgets the dismissed validation cards (a new validation shows them all). */
  resetDismissed(): void;
  requestFrame?: (callback: () => void) => number;
  cancelFrame?: (handle: number) => void;
  log?: Pick<Console, 'error' | 'warn' | 'log'>;
}

export interface DetailOptions {
  autoValidate: boolean;
}

function initialState(): DetailState {
  return {
    status: 'loading',
    document: emptyDocument(),
    replacements: 0,
    text: '',
    unsaved: false,
    currentVersion: null,
    totalVersions: 0,
    versions: [],
    viewedVersionId: null,
    savedCanonical: null,
    templateId: null,
    templateName: null,
    saving: false,
    validating: false,
    regenerating: false,
    surgicalStreaming: false,
    differenceShown: false,
    templateStreaming: false,
    skeleton: false,
    results: [],
    validationError: null,
    resultsOpen: false,
    difference: null,
    preview: null,
    regenerationError: null,
    banner: null,
    history: [],
    copied: false,
  };
}

const SURGICAL_CLEARED = { surgicalStreaming: false, differenceShown: false, difference: null } as const;

/** The document of a report text; the empty document for blank text. */
function documentOf(text: string): ReportDocument {
  return text.trim() ? parseReportText(text) : emptyDocument();
}

function isNotFound(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { status?: unknown }).status === 404;
}

export class ReportDetailController {
  private state: DetailState = initialState();
  private readonly listeners = new Set<() => void>();
  private report: ArchiveRow | null = null;
  private autoValidate = false;
  private autoValidated = false;
  /** Bumped when another report is opened or the view goes away: late answers are dropped. */
  private session = 0;
  private disposed = false;
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  private readonly differenceDisplay = new DifferenceDisplay();
  /** What the pending difference display will apply when it ends. */
  private pendingDifference: (() => void) | null = null;
  private frame: number | null = null;
  private copiedTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly log: Pick<Console, 'error' | 'warn' | 'log'>;
  private readonly requestFrame: (callback: () => void) => number;
  private readonly cancelFrame: (handle: number) => void;
  /** What the editor holds now: the last document put in or typed. */
  private current: ReportDocument = emptyDocument();
  /** The report text of `current`, serialised once per document. */
  private serialized: { document: ReportDocument; text: string } | null = null;
  private summaryTimer: ReturnType<typeof setTimeout> | null = null;
  /**
   * Report texts in their saved form (`canonicalText`), by text. Reading a long report is slow in
   * the web view, and the text just shown or saved is the one the server answers with next.
   */
  private readonly savedForms = new Map<string, string>();

  constructor(private deps: DetailDeps) {
    this.log = deps.log ?? console;
    this.requestFrame = deps.requestFrame ?? ((callback) => window.requestAnimationFrame(callback));
    this.cancelFrame = deps.cancelFrame ?? ((handle) => window.cancelAnimationFrame(handle));
  }

  /** The screen's latest callbacks (the user id, the saved callback) replace the ones given first. */
  updateDeps(patch: Partial<Pick<DetailDeps, 'userId' | 'onSaved'>>): void {
    this.deps = { ...this.deps, ...patch };
  }

  // ------------------------------------------------------------------------------------------
  // State

  getState = (): DetailState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(patch: Partial<DetailState>): void {
    if (this.disposed) return;
    if (patch.document !== undefined) this.current = patch.document;
    const next = { ...this.state, ...patch };
    // A new document, saved text or viewed version changes the summary at once.
    if (patch.document !== undefined || 'savedCanonical' in patch || 'viewedVersionId' in patch) {
      this.cancelSummary();
      next.text = this.documentText();
      next.unsaved = isUnsaved(next.viewedVersionId !== null, next.savedCanonical, next.text);
    }
    this.state = next;
    for (const listener of this.listeners) listener();
  }

  get reportId(): number {
    return this.report ? reportIdOf(this.report) : 0;
  }

  /** What the editor holds, as report text. */
  documentText(): string {
    if (this.serialized?.document !== this.current) this.serialized = { document: this.current, text: serializeReport(this.current) };
    return this.serialized.text;
  }

  get viewing(): boolean {
    return this.state.viewedVersionId !== null;
  }

  unsaved(): boolean {
    return isUnsaved(this.viewing, this.state.savedCanonical, this.documentText());
  }

  private isCurrent(session: number): boolean {
    return !this.disposed && session === this.session;
  }

  private later(ms: number, action: () => void): void {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (!this.disposed) action();
    }, ms);
    this.timers.add(timer);
  }

  private remember(text: string, savedForm: string): void {
    this.savedForms.delete(text);
    this.savedForms.set(text, savedForm);
    if (this.savedForms.size > SAVED_FORMS_KEPT) this.savedForms.delete(this.savedForms.keys().next().value as string);
  }

  private savedFormOf(text: string): string {
    let form = this.savedForms.get(text);
    if (form === undefined) form = canonicalText(text);
    this.remember(text, form);
    return form;
  }

  /** The document of a text; its saved form is remembered on the way. */
  private documentFor(text: string): ReportDocument {
    const document = documentOf(text);
    this.remember(text, serializeReport(document));
    return document;
  }

  private setSaved(text: string): void {
    this.set({ savedCanonical: this.savedFormOf(text) });
  }

  /** The editor's own text was stored: it is its own saved form. */
  private setSavedOwn(text: string): void {
    this.remember(text, text);
    this.set({ savedCanonical: text });
  }

  /** Puts new text in the editor (the editor swaps it in one pass and puts the caret at the start). */
  private showText(text: string): void {
    this.showDocument(this.documentFor(text));
  }

  private showDocument(document: ReportDocument): void {
    this.set({ document, replacements: this.state.replacements + 1 });
  }

  // ------------------------------------------------------------------------------------------
  // Opening, loading and closing

  /** Opens a report (again when another one is given): everything starts afresh with a full load. */
  open(report: ArchiveRow, options: DetailOptions): Promise<void> {
    this.cancelPending();
    this.session += 1;
    this.disposed = false;
    this.report = report;
    this.autoValidate = options.autoValidate;
    this.autoValidated = false;
    const fresh = initialState();
    this.state = { ...fresh, replacements: this.state.replacements + 1 };
    this.set({ document: fresh.document });
    return this.load(true);
  }

  /**
   * The view goes away: timers, the difference display and a pending frame are cancelled, and
   * answers still under way are dropped. `open` starts it again (a remount).
   */
  dispose(): void {
    this.cancelPending();
    this.session += 1;
    this.disposed = true;
  }

  private cancelPending(): void {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.differenceDisplay.cancel();
    this.pendingDifference = null;
    if (this.frame !== null) this.cancelFrame(this.frame);
    this.frame = null;
    if (this.copiedTimer !== null) clearTimeout(this.copiedTimer);
    this.copiedTimer = null;
    this.cancelSummary();
  }

  private cancelSummary(): void {
    if (this.summaryTimer !== null) clearTimeout(this.summaryTimer);
    this.summaryTimer = null;
  }

  /** Brings the published text and unsaved mark up to what the editor holds. */
  private refreshSummary(): void {
    this.cancelSummary();
    const text = this.documentText();
    const unsaved = this.unsaved();
    if (text !== this.state.text || unsaved !== this.state.unsaved) this.set({ text, unsaved });
  }

  /**
   * A full load shows the skeleton and puts the latest text in the editor; a partial load only
   * refreshes the version numbers, the list and the saved text. Failures are reported, or with
   * `quiet` only logged under that prefix.
   */
  async load(full: boolean, quiet?: string): Promise<void> {
    const session = this.session;
    const id = this.reportId;
    if (full) this.set({ status: 'loading', banner: null });
    try {
      const [report, page] = await Promise.all([
        this.deps.reports.getReportById(id),
        this.deps.reports.getReportVersions(id, VERSION_LIMIT),
      ]);
      if (!this.isCurrent(session)) return;
      const latest = report.latest_version;
      const text = latest ? versionText(latest) : '';
      const versions = page.versions.map(toVersionEntry);
      const document = full ? this.documentFor(text) : null;
      const patch: Partial<DetailState> = {
        currentVersion: latest?.version_number ?? null,
        templateId: latest?.template_id ?? null,
        versions,
        totalVersions: page.total_versions ?? versions.length,
        savedCanonical: this.savedFormOf(text),
      };
      if (full) {
        patch.status = 'ready';
        patch.viewedVersionId = null;
        patch.document = document ?? undefined;
        patch.replacements = this.state.replacements + 1;
      }
      this.set(patch);
      if (full && this.autoValidate && !this.autoValidated) {
        this.autoValidated = true;
        void this.validate({ saveFirst: false, preferCached: true });
      }
    } catch (error) {
      if (!this.isCurrent(session)) return;
      if (quiet) {
        this.log.error(quiet, error);
        return;
      }
      this.log.error('Failed to load report data:', error);
      const patch: Partial<DetailState> = { banner: 'Failed to load report data' };
      if (full) patch.status = isNotFound(error) ? 'missing' : 'failed';
      this.set(patch);
      this.deps.notify.showError(`Failed to load report: ${messageOf(error, 'Unknown error')}`, { title: 'Error' });
    }
  }

  /**
   * The editor reports a change made by typing. Nothing is serialised or drawn again per key: the
   * first change after a save marks the report unsaved at once, later ones update the mark and
   * the word count once typing pauses.
   */
  edit(document: ReportDocument): void {
    if (this.state.status !== 'ready' || this.viewing || document === this.current) return;
    this.current = document;
    if (!this.state.unsaved) {
      this.refreshSummary();
      return;
    }
    this.cancelSummary();
    this.summaryTimer = setTimeout(() => {
      this.summaryTimer = null;
      if (!this.disposed) this.refreshSummary();
    }, SUMMARY_DELAY_MS);
  }

  dismissBanner(): void {
    this.set({ banner: null });
  }

  /**
   * Ends a difference display early and applies its text, so that an action started meanwhile
   * works on the regenerated report rather than on the text from before.
   */
  settleDifference(): void {
    const apply = this.pendingDifference;
    if (!apply) return;
    this.differenceDisplay.cancel();
    apply();
  }

  // ------------------------------------------------------------------------------------------
  // Saving

  private canEdit(): boolean {
    return this.state.status === 'ready' && !this.viewing && !this.state.saving && !this.state.regenerating;
  }

  async save(): Promise<void> {
    if (!this.canEdit()) return;
    this.settleDifference();
    const session = this.session;
    const text = this.documentText();
    // The editor keeps what was typed on a failure; only the banner and the toast say that it is not stored.
    await this.whileSaving(session, 'Failed to save report', '❌ Failed to save report:', async () => {
      await this.deps.reports.updateReport(this.reportId, { restructure_report: text });
      if (!this.isCurrent(session)) return;
      this.setSavedOwn(text);
      this.deps.onSaved();
      this.deps.notify.showSuccess('Report saved successfully', { title: 'Saved' });
    });
  }

  /**
   * Runs a save with the saving flag on. A failure is logged and put in the banner and a toast
   * (with the error's message); nothing is shown once another report is open.
   */
  private async whileSaving(session: number, failure: string, logText: string, work: () => Promise<void>): Promise<void> {
    this.set({ saving: true });
    try {
      await work();
    } catch (error) {
      if (!this.isCurrent(session)) return;
      this.log.error(logText, error);
      this.set({ banner: failure });
      this.deps.notify.showError(`${failure}: ${messageOf(error, 'Unknown error')}`);
    } finally {
      if (this.isCurrent(session)) this.set({ saving: false });
    }
  }

  /**
   * Makes a version's text the newest: it is drawn for editing at once and stored as a new version
   * in the background. Once stored it is the saved text and the answer's version number is the
   * current one, without drawing the text again; the list is read afterwards for the new row. When
   * the save fails, the text stays in the editor, unsaved (nothing typed or restored is lost), the
   * failure goes to `failed` and the version list is read again, so it shows what the server holds.
   */
  private async openAsNewest(
    session: number,
    content: string,
    shown: ReportDocument,
    success: () => void,
    failed: (error: unknown) => void,
  ): Promise<void> {
    // One state change swaps the text in, leaves the viewed version and marks the save.
    this.set({ document: shown, replacements: this.state.replacements + 1, viewedVersionId: null, saving: true });
    let created: ReportVersion;
    try {
      created = await this.deps.reports.createNewVersion(this.reportId, { restructure_report: content });
    } catch (error) {
      if (!this.isCurrent(session)) return;
      this.set({ saving: false });
      failed(error);
      await this.load(false, 'Failed to reload versions after a failed save:');
      return;
    }
    if (!this.isCurrent(session)) return;
    // Typing during the save stays in the editor and counts as unsaved against the stored text.
    this.setSaved(content);
    this.set({
      saving: false,
      currentVersion: created.version_number,
      totalVersions: Math.max(this.state.totalVersions + 1, created.version_number),
    });
    this.deps.onSaved();
    success();
    await this.load(false, 'Failed to reload report data after saving a version:');
  }

  async saveAsNewVersion(): Promise<void> {
    if (!this.canEdit()) return;
    this.settleDifference();
    const session = this.session;
    const text = this.documentText();
    await this.whileSaving(session, 'Failed to save as new version', '❌ Failed to save as new version:', async () => {
      const version = await this.deps.reports.createNewVersion(this.reportId, { restructure_report: text });
      if (!this.isCurrent(session)) return;
      this.remember(text, text);
      await this.load(false);
      this.setSavedOwn(text);
      this.deps.onSaved();
      this.deps.notify.showSuccess(savedAsMessage(version), { title: 'Success' });
    });
  }

  // ------------------------------------------------------------------------------------------
  // Versions

  private confirmDiscard(): Promise<boolean> {
    if (!this.unsaved()) return Promise.resolve(true);
    return this.deps.confirm(DISCARD_QUESTION);
  }

  /** Shows a version: an older one read-only, the current one for editing. */
  async viewVersion(versionId: number): Promise<void> {
    if (this.state.saving || this.state.regenerating) return;
    const entry = this.state.versions.find((version) => version.id === versionId);
    if (!entry) {
      this.deps.notify.showError('Version not found', { title: 'Error' });
      return;
    }
    if (entry.version_number === this.state.currentVersion) {
      if (this.viewing) await this.backToCurrent();
      return;
    }
    this.settleDifference();
    // Typed changes would be lost when another version replaces the editor's text.
    const session = this.session;
    if (!(await this.confirmDiscard()) || !this.isCurrent(session)) return;
    this.showText(entry.content);
    this.set({ viewedVersionId: entry.id, templateId: entry.template_id ?? this.state.templateId });
  }

  async backToCurrent(): Promise<void> {
    const session = this.session;
    try {
      const report = await this.deps.reports.getReportById(this.reportId);
      if (!this.isCurrent(session)) return;
      const text = versionText(report.latest_version);
      this.showText(text);
      this.setSaved(text);
      this.set({ templateId: report.latest_version.template_id ?? null });
    } catch (error) {
      if (!this.isCurrent(session)) return;
      this.log.error('Failed to reload latest version:', error);
      // The listed current version stands in, so the editor never offers an old text as the latest.
      const current = this.state.versions.find((version) => version.version_number === this.state.currentVersion);
      if (current) {
        this.showText(current.content);
        this.setSaved(current.content);
      }
    }
    await this.load(false);
    if (this.isCurrent(session)) this.set({ viewedVersionId: null });
  }

  async restoreVersion(versionId: number): Promise<void> {
    if (this.state.saving || this.state.regenerating) return;
    const entry = this.state.versions.find((version) => version.id === versionId);
    if (!entry) {
      this.deps.notify.showError('Version not found', { title: 'Error' });
      return;
    }
    const session = this.session;
    // The text is made ready while the question is open, so that the answer draws it at once.
    const restored = this.documentFor(entry.content);
    const yes = await this.deps.confirm({
      title: 'Restore Version?',
      message:
        'Are you sure you want to restore this version? This will create a new version with the restored content, preserving the current version in history.',
      confirmText: 'Restore',
    });
    if (!this.isCurrent(session)) {
      this.log.log('Component unmounted, cancelling restore operation');
      return;
    }
    if (!yes) return;
    this.settleDifference();
    await this.openAsNewest(
      session,
      entry.content,
      restored,
      () => this.deps.notify.showSuccess('Version restored successfully', { title: 'Success' }),
      (error) => {
        this.log.error('Failed to restore version:', error);
        this.set({ banner: 'Failed to restore version' });
        this.deps.notify.showError(`Failed to restore version: ${messageOf(error, 'Unknown error')}`);
      },
    );
  }

  /** Makes the viewed older version the newest one and opens it for editing. */
  async editViewedVersion(): Promise<void> {
    const entry = this.state.versions.find((version) => version.id === this.state.viewedVersionId);
    if (!entry || this.state.saving) return;
    const session = this.session;
    const yes = await this.deps.confirm({
      title: 'Create New Version from This?',
      message: `This will create a new version (v${(this.state.currentVersion ?? 0) + 1}) from Version ${entry.version_number} and open it for editing. Continue?`,
    });
    if (!yes || !this.isCurrent(session) || this.state.saving) return;
    await this.openAsNewest(
      session,
      entry.content,
      this.documentFor(entry.content),
      () => this.deps.notify.showSuccess('New version created from this version'),
      (error) => {
        this.log.error('Failed to create version from viewed version:', error);
        this.deps.notify.showError('Failed to create new version');
      },
    );
  }

  // ------------------------------------------------------------------------------------------
  // Validation

  async validate(options: { text?: string; saveFirst?: boolean; preferCached?: boolean } = {}): Promise<void> {
    const { saveFirst = true, preferCached = false } = options;
    if (this.state.status !== 'ready' || this.state.validating || this.viewing) return;
    // A validation after a regeneration is given its text and leaves the difference display on.
    if (options.text === undefined) this.settleDifference();
    const session = this.session;
    this.set({ validating: true, banner: null, resultsOpen: true });
    this.deps.resetDismissed();
    const text = options.text ?? this.documentText();
    if (saveFirst) {
      try {
        await this.deps.reports.updateReport(this.reportId, { restructure_report: text });
        if (this.isCurrent(session) && options.text === undefined) this.setSavedOwn(text);
      } catch (error) {
        this.log.error('Failed to save before validation:', error);
      }
    }
    try {
      const results = await this.deps.validator.validateReport({ report_id: Number(this.reportId), prefer_cached: preferCached });
      if (this.isCurrent(session)) this.set({ results, validationError: null });
    } catch (error) {
      if (!this.isCurrent(session)) return;
      this.log.error('Validation failed:', error);
      this.set({ banner: 'Failed to validate report. Please try again.', validationError: 'Failed to validate report. Please try again.' });
      this.deps.notify.showError('Failed to validate report. Please try again.', { title: 'Validation Error' });
    } finally {
      if (this.isCurrent(session)) this.set({ validating: false });
    }
  }

  toggleResults(): void {
    this.set({ resultsOpen: !this.state.resultsOpen });
  }

  closeResults(): void {
    this.set({ resultsOpen: false });
  }

  private validateLater(ms: number, text: string): void {
    this.later(ms, () => {
      this.validate({ text, saveFirst: false }).catch((error: unknown) => {
        this.log.error('Auto-validation after regeneration failed:', error);
      });
    });
  }

  // ------------------------------------------------------------------------------------------
  // Regeneration

  private canRegenerate(): boolean {
    return this.state.status === 'ready' && !this.viewing && !this.state.regenerating && !this.state.validating;
  }

  /** Records a submitted instruction and regenerates the sections it touches. */
  submitInstruction(instruction: string): Promise<void> {
    const trimmed = instruction.trim();
    if (!trimmed || !this.canRegenerate()) return Promise.resolve();
    this.set({ history: [...this.state.history, trimmed] });
    return this.regenerateSections(trimmed);
  }

  /** Regenerates the sections an instruction touches, showing the differences for a while. */
  async regenerateSections(instruction: string): Promise<void> {
    const trimmed = instruction.trim();
    if (!this.reportId || !trimmed || !this.canRegenerate()) return;
    this.settleDifference();
    const session = this.session;
    const reportId = this.reportId;
    this.set({ regenerating: true, surgicalStreaming: true, regenerationError: null });
    // Sections are found by their bare header lines, as the server names them.
    const baseline = withBareHeaders(this.documentText());
    const sections = createSectionRegeneration(baseline, (view) => {
      if (this.isCurrent(session) && this.state.surgicalStreaming) this.set({ difference: view });
    });
    this.set({ difference: sections.view() });

    try {
      await this.deps.reports.updateReport(reportId, { restructure_report: baseline });
    } catch (error) {
      this.log.error('Failed to save before surgical regeneration:', error);
    }
    if (!this.isCurrent(session)) return;

    let stored: string | null = null;
    let ended = false;
    const fail = (message: string) => {
      if (ended || !this.isCurrent(session)) return;
      ended = true;
      this.log.error('Surgical regeneration error:', message);
      this.set({ ...SURGICAL_CLEARED, regenerating: false });
      this.deps.notify.showError(`Surgical regeneration failed: ${message}`);
    };
    const callbacks: StreamCallbacks = {
      onReportId: () => {},
      onInterrupt: () => {},
      onNodeComplete: (node, output) => {
        if (node === 'format_and_store' && typeof output.restructure_report === 'string') stored = output.restructure_report;
      },
      ...sections.handlers,
      onDone: (data) => {
        if (ended || !this.isCurrent(session)) return;
        ended = true;
        this.set({ surgicalStreaming: false });
        // A full rebuild runs once the stream call has returned.
        if (sections.fullRebuildNeeded()) return;
        const result = sections.finish();
        // The text the server stored is the report from now on; the sections applied one by one
        // only stand in for it when it did not come.
        const finalText = stored ?? result.workingText;
        if (data.report_id) void this.load(false, 'Failed to reload report data after regeneration:');
        const apply = () => {
          this.pendingDifference = null;
          this.showText(finalText);
          this.setSaved(finalText);
          this.set({ ...SURGICAL_CLEARED });
        };
        if (result.changedSections.length === 0) {
          apply();
        } else {
          this.pendingDifference = apply;
          this.set({ difference: result.view, differenceShown: true });
          this.differenceDisplay.show(apply);
        }
        this.set({ regenerating: false });
        this.validateLater(SURGICAL_VALIDATION_DELAY_MS, finalText);
      },
      onError: fail,
    };

    try {
      await this.deps.reports.surgicalRegenerateStream(trimmed, reportId, this.deps.userId(), callbacks);
    } catch (error) {
      if (!this.isCurrent(session)) return;
      this.log.error('Surgical regeneration failed:', error);
      fail(messageOf(error, 'An unexpected error occurred'));
      return;
    }
    if (!this.isCurrent(session)) return;
    if (!ended) {
      // The stream stopped without saying how (a question this view cannot answer).
      fail('The regeneration ended without a result');
      return;
    }
    if (sections.fullRebuildNeeded() && !this.state.differenceShown && this.state.regenerating) {
      this.differenceDisplay.cancel();
      this.pendingDifference = null;
      this.set({ ...SURGICAL_CLEARED });
      await this.regenerateWhole(trimmed);
    }
  }

  /** Regenerates the whole report in one request. */
  async regenerateWhole(instruction: string): Promise<void> {
    const session = this.session;
    const reportId = this.reportId;
    this.set({ regenerating: true, skeleton: true, regenerationError: null });
    try {
      await this.deps.reports.updateReport(reportId, { restructure_report: withBareHeaders(this.documentText()) });
    } catch (error) {
      this.log.error('Failed to save before regeneration:', error);
    }
    if (!this.isCurrent(session)) return;
    try {
      const result = await this.deps.reports.regenerateReport(instruction, reportId, this.deps.userId(), this.state.templateId ?? -1);
      if (!this.isCurrent(session)) return;
      const text: unknown = result?.restructure_report;
      // An empty text would wipe the report: it counts as missing too.
      if (typeof text !== 'string' || text.trim() === '') throw new Error('Invalid response: restructure_report not found');
      this.showText(text);
      await this.load(false, 'Failed to reload report data after regeneration:');
      if (!this.isCurrent(session)) return;
      this.setSaved(text);
      this.set({ regenerating: false, skeleton: false });
      this.validateLater(REGENERATION_VALIDATION_DELAY_MS, text);
    } catch (error) {
      if (!this.isCurrent(session)) return;
      this.log.error('Report regeneration error:', error);
      const message = messageOf(error, 'An unexpected error occurred');
      this.set({ regenerationError: message, regenerating: false, skeleton: false });
      this.deps.notify.showError(`Failed to regenerate report: ${message}`);
    }
  }

  // ------------------------------------------------------------------------------------------
  // Template change

  async changeTemplate(choice: TemplateChoice): Promise<void> {
    if (choice.id === this.state.templateId || !this.canRegenerate()) return;
    this.settleDifference();
    const session = this.session;
    const reportId = this.reportId;
    let buffer = '';
    let finalText: string | null = null;
    let ended = false;
    this.set({ skeleton: true, regenerating: true, templateStreaming: true, preview: null });

    const drawFrame = () => {
      this.frame = null;
      if (!this.isCurrent(session) || ended || finalText !== null) return;
      this.set({ preview: visiblePreview(buffer) });
    };
    const clearFlags = () => {
      if (this.frame !== null) this.cancelFrame(this.frame);
      this.frame = null;
      this.set({ regenerating: false, templateStreaming: false, skeleton: false, preview: null });
    };
    const fail = (message: string) => {
      if (ended || !this.isCurrent(session)) return;
      ended = true;
      this.log.error('Template change regeneration error:', message);
      this.deps.notify.showError(`Failed to regenerate with new template: ${message}`);
      clearFlags();
    };

    const callbacks: StreamCallbacks = {
      onReportId: () => {},
      onInterrupt: () => {},
      onToken: (_node, content) => {
        if (ended || !this.isCurrent(session)) return;
        const first = buffer === '' && this.state.skeleton;
        buffer += content;
        if (first) this.set({ skeleton: false, preview: '' });
        // The preview is redrawn once per display frame, however many tokens arrive meanwhile.
        if (this.frame === null) this.frame = this.requestFrame(drawFrame);
      },
      onNodeComplete: (node, output) => {
        if (ended || !this.isCurrent(session)) return;
        if (node === 'format_and_store' && typeof output.restructure_report === 'string') {
          finalText = output.restructure_report;
          this.set({ skeleton: false, preview: visiblePreview(finalText, true) });
        }
      },
      onDone: () => {
        if (ended || !this.isCurrent(session)) return;
        ended = true;
        void this.finishTemplateChange(session, reportId, choice, finalText, clearFlags);
      },
      onError: fail,
    };

    try {
      await this.deps.reports.fullRegenerateStream(reportId, this.deps.userId(), choice.id, callbacks);
    } catch (error) {
      fail(messageOf(error, 'An unexpected error occurred'));
      return;
    }
    if (!ended) fail('The regeneration ended without a result');
  }

  private async finishTemplateChange(
    session: number,
    reportId: number,
    choice: TemplateChoice,
    finalText: string | null,
    clearFlags: () => void,
  ): Promise<void> {
    this.set({ templateId: choice.id, templateName: choice.name });
    let text = finalText;
    if (text === null) {
      try {
        const report = await this.deps.reports.getReportById(reportId);
        text = versionText(report.latest_version) || null;
      } catch (error) {
        this.log.warn('Failed to fetch report after regeneration:', error);
      }
    }
    if (!this.isCurrent(session)) return;
    if (text) this.showText(text);
    await this.load(false, 'Failed to reload report data after regeneration:');
    if (!this.isCurrent(session)) return;
    if (text) this.setSaved(text);
    // The stored version's template is the chosen one, whatever the reload said.
    this.set({ templateId: choice.id });
    clearFlags();
    this.validateLater(REGENERATION_VALIDATION_DELAY_MS, text ?? this.documentText());
  }

  // ------------------------------------------------------------------------------------------
  // Copy

  async copy(): Promise<void> {
    this.settleDifference();
    const session = this.session;
    try {
      const copied = await this.deps.copy(this.documentText());
      if (!copied) throw new Error('the clipboard refused the report');
    } catch (error) {
      if (!this.isCurrent(session)) return;
      this.log.error('Failed to copy report:', error);
      this.deps.notify.showError('Failed to copy report to clipboard');
      return;
    }
    if (!this.isCurrent(session)) return;
    if (this.copiedTimer !== null) clearTimeout(this.copiedTimer);
    this.set({ copied: true });
    this.copiedTimer = setTimeout(() => {
      this.copiedTimer = null;
      this.set({ copied: false });
    }, COPIED_MS);
  }
}

/** The question asked before unsaved changes are dropped. */
export const DISCARD_QUESTION: ConfirmOptions = {
  title: 'Discard unsaved changes?',
  message: 'This report has changes that are not saved. Leave without saving them?',
  confirmText: 'Discard',
  cancelText: 'Keep editing',
  variant: 'warning',
};
