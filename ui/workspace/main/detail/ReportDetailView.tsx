/**
 * The main window's view of one stored report: the editor, saving, versions, the template,
 * section regeneration from a dictated or typed instruction, validation and copy. The state
 * machine is `ReportDetailController`; this file draws it and wires the clicks.
 */
import { ArrowLeft, Check, Clipboard, History, RefreshCw, ShieldCheck, X } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { Editor, Transforms } from 'slate';
import { ReactEditor } from 'slate-react';
import { useDialog } from '../../../core/app/DialogProvider';
import { useNotification } from '../../../core/app/NotificationProvider';
import { useAuthStore } from '../../../core/auth/useAuthStore';
import { formatDateTime } from '../../../core/records/time';
import { Button, IconButton, Spinner, cn } from '../../../core/ui';
import { installVendorSpeechEngine } from '../../../dictation/windowEngine';
import { reportService } from '../../../services/report';
import { loadTemplateChoices, type TemplateChoice } from '../../../services/templates';
import { useValidationFeedbackStore, validatorService } from '../../../services/validator';
import { activeProfileOf, useSafeCopyStore } from '../../../services/safeCopy';
import { writeReportToClipboard } from '../../floater/clipboardWrite';
import { eventTracker } from '../../../core/events/eventTracker';
import { useGuardMarks } from '../../report/guard/useGuardMarks';
import { GuardStrip } from '../../report/guard/GuardFindingList';
import { pasteContent } from '../../report/paste/pasteFormat';
import { renderDiffHtml } from '../../report/diffHtml';
import { countWords, createReportEditor, ReportEditor } from '../../report/ReportEditor';
import type { ReportDocument } from '../../report/reportDocument';
import type { ArchiveRow } from '../archiveRow';
import { leaveGuard } from '../leaveGuard';
import { ValidationPanel } from '../validation/ValidationPanel';
import { countOpenResults, detailTitle, regenerateTooltip, withBareHeaders } from './detailModel';
import { DetailSkeleton, SectionsSkeleton } from './DetailSkeleton';
import { RegeneratePanel } from './RegeneratePanel';
import { DISCARD_QUESTION, ReportDetailController } from './reportDetailController';
import { TemplatePicker } from './TemplatePicker';
import { VersionSheet } from './VersionSheet';
import './detail.css';

installVendorSpeechEngine();

/** The slide-out of the view and of its side sheets. */
export const CLOSE_ANIMATION_MS = 300;

export interface ReportDetailViewProps {
  report: ArchiveRow;
  onClose(): void;
  onSaved(): void;
  autoValidate: boolean;
}

/** A side sheet over a dimmed backdrop; closing plays the slide-out first. */
/** A sheet over the report's right edge; `bare` leaves the heading to its content. */
function SideSheet({ title, onClose, children, bare = false }: { title: string; onClose(): void; children: ReactNode; bare?: boolean }) {
  const [leaving, setLeaving] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);
  const close = () => {
    if (leaving) return;
    setLeaving(true);
    timer.current = setTimeout(onClose, CLOSE_ANIMATION_MS);
  };
  return (
    <div className="fixed inset-0 z-30 flex justify-end">
      <div className="absolute inset-0 bg-black/40" data-testid="sheet-backdrop" onClick={close} />
      <aside
        role="complementary"
        aria-label={title}
        data-leaving={leaving}
        className="detail-sheet relative flex h-full w-[420px] flex-col overflow-y-auto border-l border-line bg-surface p-4"
      >
        {!bare && (
          <div className="mb-3 flex items-center justify-between">
            <h2 className="font-semibold text-fg">{title}</h2>
            <IconButton label={`Close ${title}`} onClick={close}>
              <X size={16} />
            </IconButton>
          </div>
        )}
        {children}
      </aside>
    </div>
  );
}

export function ReportDetailView({ report, onClose, onSaved, autoValidate }: ReportDetailViewProps) {
  const dialog = useDialog();
  const notify = useNotification();
  const userId = useAuthStore((s) => s.user?.id) || 'anonymous';
  const dismissedIds = useValidationFeedbackStore((s) => s.dismissedIds);

  const [controller] = useState(
    () =>
      new ReportDetailController({
        reports: reportService,
        validator: validatorService,
        notify,
        confirm: (options) => dialog.showConfirm(options),
        copy: async (text) =>
          (await writeReportToClipboard(pasteContent(withBareHeaders(text), activeProfileOf(useSafeCopyStore.getState().settings)))) !== 'failed',
        userId: () => userId,
        onSaved,
        resetDismissed: () => useValidationFeedbackStore.getState().reset(),
      }),
  );
  useEffect(() => {
    controller.updateDeps({ userId: () => userId, onSaved });
  }, [controller, userId, onSaved]);
  const state = useSyncExternalStore(controller.subscribe, controller.getState);
  const [editor] = useState(createReportEditor);

  // Another report given means a fresh full load; the view going away cancels what is pending.
  useEffect(() => {
    void controller.open(report, { autoValidate });
    return () => controller.dispose();
    // Only another report reopens; a changed flag alone does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- autoValidate is read once per report
  }, [controller, report.report_id, report.id]);

  // New text from outside the editor: the caret goes to the start.
  useEffect(() => {
    if (state.replacements === 0 || state.status !== 'ready') return;
    try {
      ReactEditor.focus(editor);
      Transforms.select(editor, Editor.start(editor, []));
    } catch (error) {
      console.warn('Failed to reset selection:', error);
    }
  }, [editor, state.replacements, state.status]);

  const viewing = state.viewedVersionId !== null;
  const unsaved = state.unsaved;
  // Worked out once per text, not on every drawing of the header.
  const bareText = useMemo(() => withBareHeaders(state.text), [state.text]);
  const words = useMemo(() => countWords(bareText), [bareText]);

  // The editor is drawn again only when its document or mode changes, not when the header or the
  // footer do: a key press is the editor's own work.
  const onEdit = useCallback((doc: ReportDocument) => controller.edit(doc), [controller]);
  // The meaning-change guard: the stored dictation and the instructions given here, against the text.
  const guard = useGuardMarks({
    dictation: [report.transcript ?? '', ...state.history].join('\n'),
    report: bareText,
    templateId: state.templateId,
    reportId: report.report_id,
    active: state.status === 'ready' && !viewing && !state.regenerating && state.difference === null,
  });
  const editorPane = useMemo(
    () => <ReportEditor editor={editor} value={state.document} onChange={onEdit} readOnly={viewing} decorateBlock={guard.decorateBlock} />,
    [editor, state.document, onEdit, viewing, guard.decorateBlock],
  );
  const copy = async () => {
    const settings = await useSafeCopyStore.getState().forCopy();
    if (!(await guard.allowsCopy(settings.meaningGuard, (options) => dialog.showConfirm(options), eventTracker))) return;
    await controller.copy();
  };

  // Leaving with unsaved changes asks first, wherever the leaving starts. The mark may trail the
  // last keys for a moment; the question is asked only when something is really unsaved.
  useEffect(() => {
    leaveGuard.setAsk(() => (controller.unsaved() ? dialog.showConfirm(DISCARD_QUESTION) : Promise.resolve(true)));
    return () => {
      leaveGuard.setDirty(false);
      leaveGuard.setAsk(null);
    };
  }, [dialog, controller]);
  useEffect(() => {
    leaveGuard.setDirty(unsaved);
  }, [unsaved]);

  const [choices, setChoices] = useState<TemplateChoice[]>([]);
  const [choicesLoading, setChoicesLoading] = useState(true);
  useEffect(() => {
    let live = true;
    void loadTemplateChoices().then((loaded) => {
      if (!live) return;
      setChoices(loaded);
      setChoicesLoading(false);
    });
    return () => {
      live = false;
    };
  }, []);
  const templateName = choices.find((choice) => choice.id === state.templateId)?.name ?? state.templateName;

  const [panelOpen, setPanelOpen] = useState(false);
  const [versionsOpen, setVersionsOpen] = useState(false);
  const regenerateButton = useRef<HTMLButtonElement>(null);

  const [leaving, setLeaving] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (closeTimer.current !== null) clearTimeout(closeTimer.current);
  }, []);
  const close = useCallback(async () => {
    if (leaving || !(await leaveGuard.confirmLeave())) return;
    setLeaving(true);
    closeTimer.current = setTimeout(onClose, CLOSE_ANIMATION_MS);
  }, [leaving, onClose]);

  const togglePanel = () => {
    if (state.regenerating || state.validating) return;
    setPanelOpen((open) => !open);
  };
  const closePanel = useCallback(() => setPanelOpen(false), []);
  const submitInstruction = useCallback(
    (instruction: string) => {
      setPanelOpen(false);
      void controller.submitInstruction(instruction);
    },
    [controller],
  );

  const resultsCount = countOpenResults(state.results, dismissedIds);
  const busy = state.regenerating || state.validating;

  if (state.status === 'loading') return <DetailSkeleton />;

  if (state.status === 'missing' || state.status === 'failed') {
    const missing = state.status === 'missing';
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center" role="alert">
        <h2 className="text-lg font-semibold text-fg">{missing ? 'This report no longer exists' : 'Failed to load report data'}</h2>
        <p className="text-muted">
          {missing ? 'It may have been deleted in another window.' : 'The report could not be loaded. Check the connection and try again.'}
        </p>
        <div className="flex gap-2">
          {!missing && (
            <Button variant="secondary" onClick={() => void controller.open(report, { autoValidate })}>
              Try again
            </Button>
          )}
          <Button onClick={onClose}>Back to reports</Button>
        </div>
      </div>
    );
  }

  let body: ReactNode = null;
  if (state.difference) {
    const { displayed, regenerating, added, removed } = state.difference;
    body = (
      <div
        className="report-diff-display"
        data-testid="difference-display"
        dangerouslySetInnerHTML={{ __html: renderDiffHtml(displayed, regenerating, added, removed) }}
      />
    );
  } else if (state.skeleton) {
    body = <SectionsSkeleton />;
  } else if (state.preview !== null) {
    body = (
      <div className="report-stream-preview" data-testid="stream-preview" dangerouslySetInnerHTML={{ __html: renderDiffHtml(state.preview, [], [], []) }} />
    );
  }

  return (
    <div className="detail-view flex h-full flex-col" data-leaving={leaving}>
      <header className="flex items-start justify-between gap-4 border-b border-line px-6 py-4">
        <div className="flex min-w-0 items-start gap-3">
          <IconButton label="Back" onClick={() => void close()}>
            <ArrowLeft size={18} />
          </IconButton>
          <div className="min-w-0">
            <h1 className="truncate text-lg font-semibold text-fg">{detailTitle(report)}</h1>
            <div className="flex items-center gap-2 text-caption text-muted">
              <span>{formatDateTime(report.created_at)}</span>
              {viewing ? (
                <>
                  <span>•</span>
                  <span>Viewing v{state.versions.find((v) => v.id === state.viewedVersionId)?.version_number}</span>
                  <button type="button" className="text-accent underline" onClick={() => void controller.backToCurrent()}>
                    Back to current
                  </button>
                </>
              ) : (
                unsaved && (
                  <>
                    <span>•</span>
                    <span className="text-warning">Unsaved</span>
                  </>
                )
              )}
            </div>
            <TemplatePicker
              choices={choices}
              loading={choicesLoading}
              currentId={state.templateId}
              currentName={templateName}
              disabled={busy}
              onChoose={(choice) => void controller.changeTemplate(choice)}
            />
          </div>
        </div>
        <div className="flex shrink-0 items-center gap-2">
          <button
            ref={regenerateButton}
            type="button"
            aria-label={regenerateTooltip(viewing, panelOpen)}
            title={regenerateTooltip(viewing, panelOpen)}
            disabled={busy || viewing}
            onClick={togglePanel}
            className="inline-flex h-9 w-9 items-center justify-center rounded-full bg-accent text-accent-fg disabled:cursor-not-allowed disabled:opacity-60"
          >
            {state.regenerating ? <Spinner size={14} /> : <RefreshCw size={16} />}
          </button>
          <Button variant="secondary" size="sm" disabled={busy || viewing} onClick={() => void controller.validate()}>
            <ShieldCheck size={14} aria-hidden />
            {state.validating ? 'Validating...' : 'Validate'}
          </Button>
          {(resultsCount > 0 || state.resultsOpen) && (
            <Button variant="ghost" size="sm" onClick={() => controller.toggleResults()}>
              {state.resultsOpen ? 'Hide' : `Results (${resultsCount})`}
            </Button>
          )}
          <span className="h-6 w-px bg-line" aria-hidden />
          <Button variant="secondary" size="sm" onClick={() => void copy()}>
            {state.copied ? <Check size={14} aria-hidden /> : <Clipboard size={14} aria-hidden />}
            {state.copied ? 'Copied!' : 'Copy'}
          </Button>
          {viewing ? (
            <>
              <Button size="sm" disabled={state.saving} onClick={() => void controller.editViewedVersion()}>
                Edit
              </Button>
              <Button variant="secondary" size="sm" onClick={() => void controller.backToCurrent()}>
                Back
              </Button>
            </>
          ) : (
            <>
              <Button
                size="sm"
                variant={unsaved ? 'warning' : 'primary'}
                disabled={state.saving || state.regenerating}
                onClick={() => void controller.save()}
              >
                {state.saving ? 'Saving...' : 'Save'}
              </Button>
              <Button variant="secondary" size="sm" disabled={state.saving || state.regenerating} onClick={() => void controller.saveAsNewVersion()}>
                Save New
              </Button>
            </>
          )}
          <span className="h-6 w-px bg-line" aria-hidden />
          <Button variant="ghost" size="sm" onClick={() => setVersionsOpen(true)}>
            <History size={14} aria-hidden />
            Versions ({state.totalVersions})
          </Button>
          <IconButton label="Close" onClick={() => void close()}>
            <X size={18} />
          </IconButton>
        </div>
      </header>

      {state.banner && (
        <div role="alert" className="flex items-center justify-between bg-danger-soft px-6 py-2 text-danger">
          <span>{state.banner}</span>
          <IconButton label="Dismiss" onClick={() => controller.dismissBanner()}>
            <X size={14} />
          </IconButton>
        </div>
      )}

      <main className="relative flex-1 overflow-y-auto px-6 py-4">
        {body === null && <GuardStrip findings={guard.unplaced} onAccept={guard.accept} />}
        {body}
        <div className={cn(body !== null && 'hidden')}>
          {editorPane}
        </div>
      </main>

      <footer className="flex justify-between border-t border-line px-6 py-2 text-caption text-muted">
        <span>{words} words</span>
        <span>Version {state.currentVersion ?? '-'}</span>
      </footer>

      <RegeneratePanel
        open={panelOpen}
        anchor={regenerateButton}
        userId={userId}
        regenerating={state.regenerating}
        history={state.history}
        onClose={closePanel}
        onSubmit={submitInstruction}
      />

      {versionsOpen && (
        <SideSheet title="Version History" onClose={() => setVersionsOpen(false)}>
          <VersionSheet
            versions={state.versions}
            currentVersion={state.currentVersion}
            viewedVersionId={state.viewedVersionId}
            saving={state.saving}
            onView={(id) => void controller.viewVersion(id)}
            onRestore={(id) => void controller.restoreVersion(id)}
          />
        </SideSheet>
      )}

      {state.resultsOpen && (
        <SideSheet title="Validation Results" bare onClose={() => controller.closeResults()}>
          <ValidationPanel
            reportId={controller.reportId}
            results={state.results}
            validating={state.validating}
            error={state.validationError}
            onClose={() => controller.closeResults()}
          />
        </SideSheet>
      )}
    </div>
  );
}
