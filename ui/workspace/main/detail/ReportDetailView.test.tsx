import { StrictMode } from 'react';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { Editor, Transforms } from 'slate';
import { ReactEditor } from 'slate-react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DialogProvider } from '../../../core/app/DialogProvider';
import { NotificationProvider } from '../../../core/app/NotificationProvider';
import { setHost } from '../../../core/host';
import { installMockShell, type MockShell } from '../../../core/host/mockHost';
import { NetworkError } from '../../../core/api/NetworkError';
import type { Report, ReportVersion } from '../../../core/records/types';
import { configureSpeechEngine } from '../../../dictation/engine';
import { FakeVendorSession } from '../../../dictation/engine/fakeSpeech';
import { reportService, type StreamCallbacks } from '../../../services/report';
import { templateService } from '../../../services/templates';
import { DEFAULT_SAFE_COPY, readSafeCopy, safeCopyService, useSafeCopyStore } from '../../../services/safeCopy';
import { useGuardDecisions } from '../../report/guard/guardState';
import { validatorService } from '../../../services/validator';
import type { ReportSlateEditor } from '../../report/slateTypes';
import type { ArchiveRow } from '../archiveRow';
import { leaveGuard } from '../leaveGuard';
import { ReportDetailView } from './ReportDetailView';

const editors: ReportSlateEditor[] = [];
vi.mock('../../report/ReportEditor', async (importOriginal) => {
  const original = await importOriginal<typeof import('../../report/ReportEditor')>();
  return {
    ...original,
    createReportEditor: () => {
      const editor = original.createReportEditor();
      editors.push(editor);
      return editor;
    },
  };
});

vi.mock('../validation/ValidationPanel', () => ({
  ValidationPanel: (props: { reportId: number; results: unknown[]; validating: boolean }) => (
    <div data-testid="validation-panel">
      {props.validating ? 'checking' : `${props.results.length} result groups for ${props.reportId}`}
    </div>
  ),
}));

const REPORT = 'FINDINGS:\nLiver normal.\nSpleen normal.\n\nIMPRESSION:\nNo acute findings.';

function version(number: number, text: string, extra: Partial<ReportVersion> = {}): ReportVersion {
  return {
    version_id: 100 + number,
    version_number: number,
    restructure_report: text,
    template_id: 3,
    created_at: '2026-01-0' + number + 'T10:00:00',
    updated_at: '2026-01-0' + number + 'T10:00:00',
    ...extra,
  };
}

let latest: ReportVersion;
const stored = (): Report => ({
  report_id: 7,
  title: 'CT Head',
  transcript: 'ct head',
  created_at: '2026-01-02T10:00:00',
  updated_at: '2026-01-02T10:00:00',
  latest_version: latest,
});
const row = {
  id: 7,
  report_id: 7,
  title: 'CT Head',
  study_name: 'CT Head',
  transcript: 'ct head',
  created_at: '2026-01-02T10:00:00',
} as ArchiveRow;

let shell: MockShell;
let vendor: FakeVendorSession;
let onClose: ReturnType<typeof vi.fn<() => void>>;
let onSaved: ReturnType<typeof vi.fn<() => void>>;

/** The editor on screen (strict mode creates a spare one that is never mounted). */
const editor = () =>
  editors.find((candidate) => {
    try {
      return ReactEditor.toDOMNode(candidate, candidate).isConnected;
    } catch {
      return false;
    }
  })!;
const editable = () => document.querySelector('[data-slate-editor]')!;
const editorText = () => editable().textContent ?? '';

async function showView(autoValidate = false) {
  // The page runs in strict mode, which mounts the view twice.
  render(
    <StrictMode>
      <NotificationProvider>
        <DialogProvider>
          <ReportDetailView report={row} onClose={onClose} onSaved={onSaved} autoValidate={autoValidate} />
        </DialogProvider>
      </NotificationProvider>
    </StrictMode>,
  );
  await screen.findByText('Version 2');
}

async function type(text: string) {
  await act(async () => {
    Transforms.insertText(editor(), text, { at: Editor.end(editor(), []) });
  });
}

beforeEach(() => {
  editors.length = 0;
  latest = version(2, REPORT);
  shell = installMockShell(() => null);
  setHost(null);
  vendor = new FakeVendorSession();
  configureSpeechEngine({ createVendorSession: () => vendor });
  onClose = vi.fn();
  onSaved = vi.fn();
  vi.spyOn(reportService, 'getReportById').mockImplementation(async () => stored());
  vi.spyOn(reportService, 'getReportVersions').mockImplementation(async () => ({
    versions: [latest, version(1, 'FINDINGS:\nOld text.')],
    total_versions: 8,
  }));
  vi.spyOn(reportService, 'updateReport').mockImplementation(async () => stored());
  vi.spyOn(reportService, 'createNewVersion').mockResolvedValue(version(3, 'x', { version_label: null }));
  vi.spyOn(validatorService, 'validateReport').mockResolvedValue([{ agent_name: 'clash_agent', results: [{ reason: 'r' }] }]);
  vi.spyOn(templateService, 'getTemplates').mockResolvedValue([]);
  vi.spyOn(templateService, 'getTemplate').mockRejectedValue(new Error('not needed'));
  useSafeCopyStore.setState({ settings: { ...DEFAULT_SAFE_COPY }, loaded: false, error: null });
  useGuardDecisions.setState({ accepted: {}, copiedWith: {} });
  vi.spyOn(safeCopyService, 'load').mockResolvedValue(readSafeCopy(undefined));
  vi.spyOn(templateService, 'getAllSystemTemplates').mockResolvedValue([
    { id: 3, name: 'CT Head Plain', study_fk: 1, study_name: 'Head', modality: 'CT', is_default: false, is_system_template: true, created_at: '' },
  ]);
});

afterEach(() => {
  vi.useRealTimers();
  shell.uninstall();
  setHost(null);
  leaveGuard.setDirty(false);
  leaveGuard.setAsk(null);
});

describe('the report view', () => {
  it('opens on the latest version with its counts, template and the validation started', async () => {
    await showView(true);
    expect(screen.getByRole('heading', { name: 'CT Head' })).toBeInTheDocument();
    expect(editorText()).toContain('Spleen normal.');
    expect(screen.getByText('9 words')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Versions \(8\)/ })).toBeInTheDocument();
    expect(await screen.findByRole('button', { name: 'Template' })).toHaveTextContent('CT Head Plain');
    expect(screen.queryByText('Unsaved')).not.toBeInTheDocument();
    await waitFor(() => expect(validatorService.validateReport).toHaveBeenCalledWith({ report_id: 7, prefer_cached: true }));
    expect(reportService.updateReport).not.toHaveBeenCalled();
    expect(await screen.findByTestId('validation-panel')).toHaveTextContent('1 result groups for 7');
    expect(screen.getByRole('button', { name: 'Hide' })).toBeInTheDocument();
  });

  it('an edit is unsaved until saved; leaving meanwhile asks first', async () => {
    await showView();
    await type(' Kidneys normal.');
    expect(await screen.findByText('Unsaved')).toBeInTheDocument();
    expect(leaveGuard.isDirty()).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    const question = await screen.findByRole('alertdialog');
    expect(within(question).getByText('Discard unsaved changes?')).toBeInTheDocument();
    fireEvent.click(within(question).getByRole('button', { name: 'Keep editing' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument());
    expect(onClose).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() =>
      expect(reportService.updateReport).toHaveBeenCalledWith(7, { restructure_report: expect.stringContaining('Kidneys normal.') }),
    );
    expect(await screen.findByText('Report saved successfully')).toBeInTheDocument();
    expect(screen.queryByText('Unsaved')).not.toBeInTheDocument();
    expect(leaveGuard.isDirty()).toBe(false);
    expect(onSaved).toHaveBeenCalledTimes(1);
  });

  it('the word count follows the typing once it pauses, and drawing the header again keeps every key', async () => {
    await showView();
    expect(screen.getByText('9 words')).toBeInTheDocument();
    await type(' Kidneys');
    await type(' normal.');
    await type(' Bladder normal.');
    expect(await screen.findByText('13 words')).toBeInTheDocument();
    // The header and footer were drawn again meanwhile; the editor still holds all of it.
    expect(screen.getByText('Unsaved')).toBeInTheDocument();
    expect(editorText()).toContain('No acute findings. Kidneys normal. Bladder normal.');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() =>
      expect(reportService.updateReport).toHaveBeenCalledWith(7, { restructure_report: expect.stringContaining('Kidneys normal. Bladder normal.') }),
    );
    expect(editorText()).toContain('Kidneys normal. Bladder normal.');
  });

  it('a failed save keeps the typed text and says so', async () => {
    await showView();
    await type(' Kidneys normal.');
    vi.mocked(reportService.updateReport).mockRejectedValue(new NetworkError('Server unavailable'));
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('Failed to save report: Server unavailable')).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('Failed to save report');
    expect(editorText()).toContain('Kidneys normal.');
    expect(screen.getByText('Unsaved')).toBeInTheDocument();
  });

  it('saves as a new version', async () => {
    await showView();
    fireEvent.click(screen.getByRole('button', { name: 'Save New' }));
    expect(await screen.findByText('Saved as Draft 3')).toBeInTheDocument();
    expect(reportService.createNewVersion).toHaveBeenCalledWith(7, { restructure_report: expect.stringContaining('Liver normal.') });
  });

  it('views an older version read-only and restores it after asking', async () => {
    await showView();
    fireEvent.click(screen.getByRole('button', { name: /Versions/ }));
    const sheet = await screen.findByRole('complementary', { name: 'Version History' });
    const older = within(sheet).getByRole('listitem', { name: 'Version 1' });
    expect(within(within(sheet).getByRole('listitem', { name: 'Version 2' })).getByText('Editing')).toBeInTheDocument();

    fireEvent.click(within(older).getByRole('button', { name: 'View' }));
    expect(await screen.findByText('Viewing v1')).toBeInTheDocument();
    await waitFor(() => expect(editorText()).toContain('Old text.'));
    expect(editable()).toHaveAttribute('contenteditable', 'false');
    expect(screen.getByRole('button', { name: 'Go back to current version to regenerate' })).toBeDisabled();
    expect(screen.getByRole('button', { name: /Validate/ })).toBeDisabled();

    fireEvent.click(within(older).getByRole('button', { name: 'Restore' }));
    const question = await screen.findByRole('alertdialog');
    expect(within(question).getByText('Restore Version?')).toBeInTheDocument();
    fireEvent.click(within(question).getByRole('button', { name: 'Restore' }));
    expect(await screen.findByText('Version restored successfully')).toBeInTheDocument();
    expect(reportService.createNewVersion).toHaveBeenCalledWith(7, { restructure_report: 'FINDINGS:\nOld text.' });
    expect(screen.queryByText('Viewing v1')).not.toBeInTheDocument();
    await waitFor(() => expect(editable()).toHaveAttribute('contenteditable', 'true'));
  });

  async function confirmRestoreOfVersion1() {
    fireEvent.click(screen.getByRole('button', { name: /Versions/ }));
    const sheet = await screen.findByRole('complementary', { name: 'Version History' });
    fireEvent.click(within(within(sheet).getByRole('listitem', { name: 'Version 1' })).getByRole('button', { name: 'Restore' }));
    const question = await screen.findByRole('alertdialog');
    fireEvent.click(within(question).getByRole('button', { name: 'Restore' }));
  }

  it('a restored version is in the editor before the server has stored it; the answer names the new version', async () => {
    await showView();
    let answer!: (value: ReportVersion) => void;
    vi.mocked(reportService.createNewVersion).mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    await confirmRestoreOfVersion1();
    await waitFor(() => expect(editorText()).toContain('Old text.'));
    expect(editorText()).not.toContain('Spleen normal.');
    expect(editable()).toHaveAttribute('contenteditable', 'true');
    expect(within(screen.getByRole('contentinfo')).getByText('Version 2')).toBeInTheDocument();
    expect(onSaved).not.toHaveBeenCalled();
    // Toasts of earlier cases may still be on show: the answer adds one.
    const toasts = () => screen.queryAllByText('Version restored successfully').length;
    const before = toasts();

    await act(async () => {
      latest = version(3, 'FINDINGS:\nOld text.');
      answer(latest);
    });
    await waitFor(() => expect(within(screen.getByRole('contentinfo')).getByText('Version 3')).toBeInTheDocument());
    expect(onSaved).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(toasts()).toBe(before + 1));
    expect(screen.queryByText('Unsaved')).not.toBeInTheDocument();
    expect(editorText()).toContain('Old text.');
  });

  it('a restore the server refuses leaves the restored text to keep, marked unsaved, and says so', async () => {
    await showView();
    vi.mocked(reportService.createNewVersion).mockRejectedValueOnce(new NetworkError('Server unavailable'));
    await confirmRestoreOfVersion1();
    expect(await screen.findByText('Failed to restore version: Server unavailable')).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('Failed to restore version');
    expect(editorText()).toContain('Old text.');
    expect(screen.getByText('Unsaved')).toBeInTheDocument();
    expect(within(screen.getByRole('contentinfo')).getByText('Version 2')).toBeInTheDocument();
    expect(leaveGuard.isDirty()).toBe(true);

    // Saving in place keeps the restored text after all.
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(reportService.updateReport).toHaveBeenCalledWith(7, { restructure_report: expect.stringContaining('Old text.') }));
  });

  it('a dictated instruction goes to the Regenerate panel, not into the report', async () => {
    await showView();
    fireEvent.click(screen.getByRole('button', { name: 'Regenerate Report' }));
    const panel = await screen.findByRole('dialog', { name: 'Regenerate' });
    fireEvent.click(within(panel).getByRole('button', { name: 'Start recording' }));
    await waitFor(() => expect(vendor.calls).toContain('startRecording'));
    act(() => vendor.final('spleen is enlarged'));
    const box = () => within(panel).getByRole<HTMLTextAreaElement>('textbox');
    await waitFor(() => expect(box().value.trim()).toBe('spleen is enlarged'));
    expect(box()).toHaveAttribute('readonly');
    // The microphone button waits out its 500 ms start-up before it stops anything.
    const stop = within(panel).getByRole('button', { name: 'Stop recording' });
    await waitFor(() => expect(stop).toBeEnabled(), { timeout: 2000 });
    fireEvent.click(stop);
    await waitFor(() => expect(box()).not.toHaveAttribute('readonly'));
    expect(box().value.trim()).toBe('spleen is enlarged');
    expect(within(panel).getByRole('button', { name: 'Submit' })).toBeEnabled();
    expect(editorText()).not.toContain('enlarged');
  });

  it('a section regeneration shows the changed and removed lines for 10 s, then the new text', async () => {
    await showView();
    vi.spyOn(reportService, 'surgicalRegenerateStream').mockImplementation(async (_i, _r, _u, cb: StreamCallbacks) => {
      cb.onChangeAnalysis?.({ execution_path: 'surgical', affected_sections: ['FINDINGS'] });
      cb.onSectionComplete?.({ section: 'FINDINGS', content: 'Liver normal.\nSpleen enlarged.' });
      cb.onDone({ report_id: 7 });
      return 'done';
    });
    fireEvent.click(screen.getByRole('button', { name: 'Regenerate Report' }));
    const panel = await screen.findByRole('dialog', { name: 'Regenerate' });
    fireEvent.change(within(panel).getByRole('textbox'), { target: { value: 'spleen is enlarged' } });
    vi.useFakeTimers();
    fireEvent.click(within(panel).getByRole('button', { name: 'Submit' }));
    await act(() => vi.advanceTimersByTimeAsync(0));

    const display = screen.getByTestId('difference-display');
    expect(display.querySelector('.removed-line')).toHaveTextContent('Spleen normal.');
    expect(display.querySelector('.changed-line')).toHaveTextContent('Spleen enlarged.');
    expect(screen.queryByRole('dialog', { name: 'Regenerate' })).not.toBeInTheDocument();

    await act(() => vi.advanceTimersByTimeAsync(9_000));
    expect(screen.getByTestId('difference-display')).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(screen.queryByTestId('difference-display')).not.toBeInTheDocument();
    expect(editorText()).toContain('Spleen enlarged.');
    expect(editorText()).not.toContain('Spleen normal.');
    expect(screen.queryByText('Unsaved')).not.toBeInTheDocument();
  });

  it('when the one-request regeneration answers without the report, says so and keeps the report', async () => {
    await showView();
    vi.spyOn(reportService, 'surgicalRegenerateStream').mockImplementation(async (_i, _r, _u, cb: StreamCallbacks) => {
      cb.onFullRebuildRedirect?.();
      cb.onDone({ report_id: 7 });
      return 'done';
    });
    vi.spyOn(reportService, 'regenerateReport').mockResolvedValue({} as never);
    fireEvent.click(screen.getByRole('button', { name: 'Regenerate Report' }));
    const panel = await screen.findByRole('dialog', { name: 'Regenerate' });
    fireEvent.change(within(panel).getByRole('textbox'), { target: { value: 'rewrite it all' } });
    fireEvent.click(within(panel).getByRole('button', { name: 'Submit' }));
    expect(await screen.findByText('Failed to regenerate report: Invalid response: restructure_report not found')).toBeInTheDocument();
    expect(reportService.regenerateReport).toHaveBeenCalledWith('rewrite it all', 7, 'anonymous', 3);
    expect(editorText()).toContain('Spleen normal.');
    expect(screen.getByRole('button', { name: 'Regenerate Report' })).toBeEnabled();
  });

  it.each([
    ['unsaved changes, discarded', true, true],
    ['nothing unsaved', false, false],
  ])('closing with %s plays the slide-out and closes', async (_name, edited, asks) => {
    await showView();
    if (edited) await type(' More.');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    if (asks) fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Discard' }));
    else expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(leaveGuard.isDirty()).toBe(false);
  });

  it('a report deleted elsewhere shows that it is gone', async () => {
    vi.mocked(reportService.getReportById).mockRejectedValue(new NetworkError('Report not found', { status: 404 }));
    render(
      <NotificationProvider>
        <DialogProvider>
          <ReportDetailView report={row} onClose={onClose} onSaved={onSaved} autoValidate={false} />
        </DialogProvider>
      </NotificationProvider>,
    );
    expect(await screen.findByText('This report no longer exists')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Back to reports' }));
    expect(onClose).toHaveBeenCalled();
  });
});

describe('the report view against the dictation', () => {
  it('marks the line that differs from the dictation, asks before copying and drops the mark once accepted', async () => {
    latest = version(2, 'FINDINGS:\nIntracranial hemorrhage.\nVentricles normal.');
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(
      <NotificationProvider>
        <DialogProvider>
          <ReportDetailView
            report={{ ...row, transcript: 'CT head. No intracranial hemorrhage. Ventricles normal.' }}
            onClose={onClose}
            onSaved={onSaved}
            autoValidate={false}
          />
        </DialogProvider>
      </NotificationProvider>,
    );
    await screen.findByText('Version 2');
    const mark = await screen.findByRole('img', { name: 'Negation differs from dictation' });
    expect(mark.closest('.report-guard-block')?.textContent).toContain('Intracranial hemorrhage.');

    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    expect(await screen.findByText('This report may differ from your dictation in 1 place')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Review' }));
    await waitFor(() => expect(screen.queryByText(/may differ from your dictation/)).not.toBeInTheDocument());
    expect(writeText).not.toHaveBeenCalled();

    fireEvent.click(within(editable() as HTMLElement).getByRole('button', { name: 'As intended' }));
    await waitFor(() => expect(screen.queryByRole('img', { name: 'Negation differs from dictation' })).not.toBeInTheDocument());
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await waitFor(() => expect(writeText).toHaveBeenCalledTimes(1));
    expect(writeText.mock.calls[0]).toEqual(['FINDINGS:\nIntracranial hemorrhage.\n\nVentricles normal.']);
  });
});

