import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DialogProvider } from '../../core/app/DialogProvider';
import { setHost } from '../../core/host';
import { installMockShell, type MockShell } from '../../core/host/mockHost';
import { configureSpeechEngine } from '../../dictation/engine';
import { readLatencyLog } from '../../dictation/latency';
import { FakeVendorSession } from '../../dictation/engine/fakeSpeech';
import { eventTracker } from '../../core/events/eventTracker';
import { reportService } from '../../services/report';
import { templateService } from '../../services/templates';
import { DEFAULT_SAFE_COPY, readSafeCopy, safeCopyService, useSafeCopyStore } from '../../services/safeCopy';
import FloaterPage from './FloaterPage';
import { useGuardDecisions } from '../report/guard/guardState';
import { DRAFT_STORAGE_KEY } from './floaterDraft';
import { resetFloaterState, useFloaterStore } from './floaterState';

let shell: MockShell;
let vendor: FakeVendorSession;

function answer(cmd: string): unknown {
  switch (cmd) {
    case 'core:window|outer_position':
      return { x: 600, y: 900 };
    case 'core:window|outer_size':
      return { width: 330, height: 128 };
    case 'core:window|scale_factor':
      return 1;
    case 'core:window|current_monitor':
      return { name: 'screen', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 };
    default:
      return null;
  }
}

const commands = () => shell.calls.filter((c) => !c.cmd.startsWith('core:') && !c.cmd.includes('stream')).map((c) => [c.cmd, c.args]);
const mode = () => useFloaterStore.getState().mode;
const event = (name: string, payload: unknown = null) =>
  act(() => {
    shell.deliver({ kind: 'event', event: name, payload });
  });

async function showPage() {
  render(
    <DialogProvider>
      <FloaterPage userId="user-1" />
    </DialogProvider>,
  );
  await screen.findByText('Ready');
}

beforeEach(() => {
  localStorage.clear();
  resetFloaterState();
  shell = installMockShell(answer);
  setHost(null);
  vendor = new FakeVendorSession();
  configureSpeechEngine({ createVendorSession: () => vendor });
  // The backend is not part of these tests.
  vi.spyOn(reportService, 'getReportVersions').mockResolvedValue({ versions: [] });
  vi.spyOn(templateService, 'getTemplates').mockResolvedValue([]);
  useSafeCopyStore.setState({ settings: { ...DEFAULT_SAFE_COPY }, loaded: false, error: null });
  useGuardDecisions.setState({ accepted: {}, copiedWith: {} });
  vi.spyOn(safeCopyService, 'load').mockResolvedValue(readSafeCopy(undefined));
  vi.spyOn(templateService, 'getAllSystemTemplates').mockResolvedValue([]);
  vi.spyOn(templateService, 'getSystemTemplates').mockResolvedValue({ items: [], total: 0, page: 1, page_size: 100, total_pages: 0 });
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
  vi.restoreAllMocks();
});

describe('the floating panel page', () => {
  it('expands on a click and collapses on Minimize and Escape, telling the shell each time', async () => {
    await showPage();
    fireEvent.click(document.querySelector('.collapsed-pill')!);
    await waitFor(() => expect(mode()).toBe('expanded'));
    expect(commands()).toContainEqual(['toggle_floater', { expanded: true }]);
    expect(screen.getByText('Live dictation')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Minimize' }));
    await waitFor(() => expect(mode()).toBe('collapsed'));
    expect(commands()).toContainEqual(['toggle_floater', { expanded: false }]);

    await event('floater-set-expanded');
    expect(mode()).toBe('expanded');
    fireEvent.keyDown(window, { key: 'Escape' });
    await waitFor(() => expect(mode()).toBe('collapsed'));
  });

  it('follows the shell’s own expand and collapse without sending commands back', async () => {
    await showPage();
    const before = commands().length;
    await event('floater-set-expanded');
    expect(mode()).toBe('expanded');
    await event('floater-set-collapsed');
    expect(mode()).toBe('collapsed');
    expect(commands()).toHaveLength(before);
  });

  it('an Option double tap starts dictation and expands; final words land in the transcript', async () => {
    await showPage();
    await event('floater-option-tap');
    // A second tap soon after (but not a repeated delivery of the same one).
    await new Promise((resolve) => setTimeout(resolve, 150));
    await event('floater-option-tap');
    await waitFor(() => expect(vendor.calls).toContain('startRecording'));
    await waitFor(() => expect(mode()).toBe('expanded'));
    expect(commands()).toContainEqual(['toggle_floater', { expanded: true }]);

    act(() => vendor.final('CT head, no bleed.'));
    await waitFor(() => expect(useFloaterStore.getState().transcript).toBe('CT head, no bleed.'));
    expect(screen.getByText(/CT head, no bleed\./)).toBeInTheDocument();
  });

  it('a dictation started with the Option keys is kept in the latency log once it stops', async () => {
    await showPage();
    await event('floater-option-tap');
    await new Promise((resolve) => setTimeout(resolve, 150));
    await event('floater-option-tap');
    await waitFor(() => expect(screen.getByText('Listening')).toBeInTheDocument());
    // The window's recorder outlives a test: an earlier test's unstopped dictation may be counted at this press.
    const before = readLatencyLog().length;

    // A tap right after the last would be taken for a repeated delivery of it.
    await new Promise((resolve) => setTimeout(resolve, 150));
    await event('floater-option-tap');
    await waitFor(() => expect(readLatencyLog()).toHaveLength(before + 1));
    const entry = readLatencyLog()[before];
    expect(entry.start).toBe('cold');
    expect(entry.ms.hotKey).toEqual(expect.any(Number));
  });

  it('a question from the pipeline fills the panel; Cancel goes back to dictation', async () => {
    await showPage();
    act(() =>
      useFloaterStore.setState({
        transcript: 'CT abdomen',
        currentReport: { report_id: 5, status: 'generating' },
        interrupt: {
          reportId: 5,
          data: { type: 'age_gender_study', missing_fields: ['gender'], current_transcript: 'CT abdomen' },
          noted: { age: null, gender: null, studyName: 'CT Abdomen' },
        },
      }),
    );
    expect(await screen.findByText('Missing Patient Details')).toBeInTheDocument();
    expect(screen.getByDisplayValue('CT Abdomen')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Cancel Study' }));
    await waitFor(() => expect(mode()).toBe('expanded'));
    expect(useFloaterStore.getState()).toMatchObject({ interrupt: null, currentReport: null });
    expect(commands()).toContainEqual(['set_floater_report_mode', { enabled: false }]);
  });

  it('opens a restored report where the pill was and minimises it again on Escape', async () => {
    localStorage.setItem(
      DRAFT_STORAGE_KEY,
      JSON.stringify({
        userId: 'user-1',
        transcript: 'CT head, no bleed',
        lastGeneratedTranscript: 'CT head, no bleed',
        instructionHistory: ['CT head, no bleed'],
        currentReport: { report_id: 9, template: { id: 2, mod_study_name: 'CT Brain' } },
        reportText: 'FINDINGS:\nNo bleed.',
        generatedText: 'FINDINGS:\nNo bleed.',
        editCount: 0,
        regenerationCount: 0,
        unsaved: false,
      }),
    );
    render(
      <DialogProvider>
        <FloaterPage userId="user-1" />
      </DialogProvider>,
    );
    // The restored report is offered on the pill.
    fireEvent.click(await screen.findByRole('button', { name: 'Maximize report' }));
    await waitFor(() => expect(mode()).toBe('report'));
    expect(commands()).toContainEqual(['set_floater_report_mode', { enabled: true }]);
    // The pill's window centre, relative to its monitor.
    expect(useFloaterStore.getState().reportAnchor).toEqual({ x: 765, y: 964 });
    expect(await screen.findByText('No bleed.')).toBeInTheDocument();

    await new Promise((resolve) => setTimeout(resolve, 500));
    fireEvent.keyDown(window, { key: 'Escape' });
    await waitFor(() => expect(mode()).toBe('collapsed'));
    expect(commands()).toContainEqual(['toggle_floater', { expanded: false }]);
    // The report stays, so the pill offers it again.
    expect(screen.getByRole('button', { name: 'Maximize report' })).toBeInTheDocument();
  });

  it('reloads the template list when templates change in another window, once it has one', async () => {
    const getTemplates = vi.mocked(templateService.getTemplates);
    localStorage.setItem(
      DRAFT_STORAGE_KEY,
      JSON.stringify({ userId: 'user-1', transcript: 'CT head', currentReport: { report_id: 9 }, reportText: 'FINDINGS:\nNo bleed.', unsaved: false }),
    );
    render(
      <DialogProvider>
        <FloaterPage userId="user-1" />
      </DialogProvider>,
    );
    // Before the report opens, the panel has no list to refresh.
    await event('templates-updated');
    expect(getTemplates).not.toHaveBeenCalled();

    fireEvent.click(await screen.findByRole('button', { name: 'Maximize report' }));
    await waitFor(() => expect(getTemplates).toHaveBeenCalledTimes(1));
    await event('templates-updated');
    await waitFor(() => expect(getTemplates).toHaveBeenCalledTimes(2));
  });

  describe('copy against the dictation', () => {
    /** A restored report whose finding is affirmed although the dictation negated it. */
    function restoreReport(settings: Record<string, unknown> = {}) {
      localStorage.setItem(
        DRAFT_STORAGE_KEY,
        JSON.stringify({
          userId: 'user-1',
          transcript: 'CT head. No intracranial hemorrhage. Ventricles are normal.',
          lastGeneratedTranscript: 'CT head. No intracranial hemorrhage. Ventricles are normal.',
          instructionHistory: [],
          currentReport: { report_id: 9, template: { id: 2, mod_study_name: 'CT Brain' } },
          reportText: 'CT HEAD\nFINDINGS:\nIntracranial hemorrhage.\nThe ventricles are normal.',
          generatedText: '',
          editCount: 0,
          regenerationCount: 0,
          unsaved: false,
        }),
      );
      vi.mocked(safeCopyService.load).mockResolvedValue(readSafeCopy({ safe_copy: settings }));
      vi.spyOn(templateService, 'getTemplate').mockRejectedValue(new Error('not needed'));
    }

    function fakeClipboard() {
      const writeText = vi.fn(async () => {});
      Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
      return writeText;
    }

    const copyButton = () => screen.getByRole('button', { name: /^Cop(y|ied)$/ });

    it('draws the finding on its line, asks once before copying and records each answer', async () => {
      restoreReport();
      const writeText = fakeClipboard();
      const events = vi.spyOn(eventTracker, 'enqueueRaw');
      const { container } = render(
        <DialogProvider>
          <FloaterPage userId="user-1" />
        </DialogProvider>,
      );
      fireEvent.click(await screen.findByRole('button', { name: 'Maximize report' }));
      await waitFor(() => expect(container.querySelector('.report-guard-line')?.textContent).toBe('Intracranial hemorrhage.'));

      fireEvent.click(copyButton());
      expect(await screen.findByText('This report may differ from your dictation in 1 place')).toBeInTheDocument();
      fireEvent.click(screen.getByRole('button', { name: 'Review' }));
      await waitFor(() => expect(events).toHaveBeenCalledWith('meaning_guard_choice', 'session', expect.objectContaining({ choice: 'review', findings: 1, report_id: 9 })));
      expect(writeText).not.toHaveBeenCalled();

      fireEvent.click(copyButton());
      fireEvent.click(await screen.findByRole('button', { name: 'Copy anyway' }));
      await waitFor(() => expect(writeText).toHaveBeenCalledTimes(1));
      expect(events).toHaveBeenCalledWith('meaning_guard_choice', 'session', expect.objectContaining({ choice: 'copy_anyway', kinds: { negation: 1 } }));

      // The same finding does not ask again.
      fireEvent.click(copyButton());
      await waitFor(() => expect(writeText).toHaveBeenCalledTimes(2));
      expect(screen.queryByText(/may differ from your dictation/)).not.toBeInTheDocument();
    });

    it('copies without asking once the finding is accepted as intended, in the active profile', async () => {
      restoreReport({ paste_profiles: [{ name: 'Plain text', kind: 'plain', line_endings: 'crlf' }], active_paste_profile: 'Plain text' });
      const writeText = fakeClipboard();
      const { container } = render(
        <DialogProvider>
          <FloaterPage userId="user-1" />
        </DialogProvider>,
      );
      fireEvent.click(await screen.findByRole('button', { name: 'Maximize report' }));
      await waitFor(() => expect(container.querySelector('.report-guard-line')).not.toBeNull());
      fireEvent.mouseOver(container.querySelector('.report-guard-line')!);
      expect(await screen.findByText('You dictated: “No intracranial hemorrhage”')).toBeInTheDocument();
      fireEvent.click(screen.getByRole('button', { name: 'As intended' }));
      await waitFor(() => expect(container.querySelector('.report-guard-line')).toBeNull());

      fireEvent.click(copyButton());
      await waitFor(() => expect(writeText).toHaveBeenCalledWith('CT HEAD:\r\n\r\nFINDINGS:\r\nIntracranial hemorrhage.\r\n\r\nThe ventricles are normal.'));
    });

    it('copies without asking when the guard is off', async () => {
      restoreReport({ meaning_guard: false });
      const writeText = fakeClipboard();
      const { container } = render(
        <DialogProvider>
          <FloaterPage userId="user-1" />
        </DialogProvider>,
      );
      fireEvent.click(await screen.findByRole('button', { name: 'Maximize report' }));
      await screen.findByText('Intracranial hemorrhage.');
      expect(container.querySelector('.report-guard-line')).toBeNull();
      fireEvent.click(copyButton());
      await waitFor(() => expect(writeText).toHaveBeenCalledTimes(1));
    });
  });
});
