import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { setHost } from '../../core/host';
import { installMockShell, type MockShell } from '../../core/host/mockHost';
import { TooltipProvider } from '../../core/ui';
import { configureSpeechEngine } from '../../dictation/engine';
import { FakeVendorSession } from '../../dictation/engine/fakeSpeech';
import type { QcEditResult, QcEditStreamHandlers, QcReviewService, QcSaveRequest } from '../../services/qc';
import QcReviewPage from './QcReviewPage';

const PASTE = 'FINDINGS:\nA 6 mm nodule in the right upper lobe.\n\nIMPRESSION:\nSmall pulmonary nodule.';

const RESULT: QcEditResult = {
  request_id: 'run-1',
  sections: [
    { name: 'FINDINGS', body: 'A 8 mm nodule in the right upper lobe.', changed: true },
    { name: 'IMPRESSION', body: 'Small pulmonary nodule.', changed: false },
  ],
  extras: { change_type: 'replace', execution_path: 'surgical', reason: null },
  critic_passed: false,
  critic_issues: ['Missing size: lesion'],
  escalated_to_full: false,
};

function fakeService(saveFails = false) {
  const streams: { request: { source_report: string; correction: string; patient_info: unknown }; handlers: QcEditStreamHandlers; end(): void }[] = [];
  const saves: QcSaveRequest[] = [];
  const service = {
    parseSourceReport: vi.fn(async () => ({ sections: [{ name: 'FINDINGS' }, { name: 'IMPRESSION' }] })),
    editReportStream: vi.fn(
      (request: (typeof streams)[number]['request'], handlers: QcEditStreamHandlers) =>
        new Promise<void>((resolve) => streams.push({ request, handlers, end: resolve })),
    ),
    saveReview: vi.fn(async (request: QcSaveRequest) => {
      if (saveFails) throw new Error('Backend unavailable');
      saves.push(request);
      return { id: 'review-1' };
    }),
    listHistory: vi.fn(),
    getStats: vi.fn(),
  };
  return { service: service as unknown as QcReviewService, streams, saves };
}

let shell: MockShell | null = null;
let vendor: FakeVendorSession;
let backend: ReturnType<typeof fakeService>;
const copied: string[] = [];

function showPage() {
  render(
    <TooltipProvider>
      <MemoryRouter initialEntries={['/qc-review']}>
        <Routes>
          <Route path="/qc-review" element={<QcReviewPage service={backend.service} copy={async (text) => void copied.push(text)} />} />
          <Route path="/qc-history" element={<p>History page</p>} />
        </Routes>
      </MemoryRouter>
    </TooltipProvider>,
  );
}

async function runEdit() {
  fireEvent.change(screen.getByRole('textbox', { name: 'Source report' }), { target: { value: PASTE } });
  fireEvent.change(screen.getByRole('textbox', { name: 'Correction' }), { target: { value: 'change 6 mm to 8 mm' } });
  fireEvent.click(screen.getByRole('button', { name: 'Generate edits' }));
  await waitFor(() => expect(backend.streams).toHaveLength(1));
  await act(async () => {
    backend.streams[0].handlers.onChangeAnalysis({ change_type: 'replace', execution_path: 'surgical', affected_sections: ['FINDINGS'] });
  });
  expect(screen.getByText('Editing report…')).toBeInTheDocument();
  await act(async () => {
    backend.streams[0].handlers.onDone(RESULT);
    backend.streams[0].end();
  });
  await screen.findByText('Edited report');
}

beforeEach(() => {
  copied.length = 0;
  backend = fakeService();
  vendor = new FakeVendorSession();
  configureSpeechEngine({ createVendorSession: () => vendor });
  useAuthStore.setState({ user: { id: 'qc-1', name: 'Rhea Kapoor', email: 'rhea@example.test', role: 'qc_reviewer' } as never, isAuthenticated: true });
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  setHost(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the QC review page', () => {
  it('asks for the collapsed panel 500 ms after showing, in the desktop program only', async () => {
    vi.useFakeTimers();
    shell = installMockShell(() => null);
    setHost(null);
    showPage();
    await act(async () => vi.advanceTimersByTimeAsync(499));
    expect(shell.calls.filter((c) => c.cmd === 'open_floater_window')).toEqual([]);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(shell.calls.filter((c) => c.cmd === 'open_floater_window')).toEqual([{ cmd: 'open_floater_window', args: { expand: false } }]);
  });

  it('sends the patient info with the run and shows the result with the critic notice', async () => {
    showPage();
    fireEvent.change(screen.getByPlaceholderText('58'), { target: { value: '200' } });
    expect(screen.queryByText('Must be 0–150')).toBeNull();
    fireEvent.blur(screen.getByPlaceholderText('58'));
    expect(screen.getByText('Must be 0–150')).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText('58'), { target: { value: '61' } });
    fireEvent.change(screen.getByPlaceholderText('CT Chest Plain'), { target: { value: 'CT Chest' } });
    await runEdit();
    expect(backend.streams[0].request.patient_info).toEqual({ age: 61, study_name: 'CT Chest', history: '', organs: [] });
    expect(screen.getByText('Critic flagged 1 issue')).toBeInTheDocument();
    expect(screen.getByText('Missing size: lesion')).toBeInTheDocument();
    expect(screen.getByText('iter 1')).toBeInTheDocument();
  });

  it('rejects and restores a changed section, and copies what is shown', async () => {
    showPage();
    await runEdit();
    expect(screen.getAllByRole('button', { name: 'Reject this iteration’s edit' })).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Reject this iteration’s edit' }));
    expect(screen.getByText('1 rejected')).toBeInTheDocument();
    expect(screen.getByText('A 6 mm nodule in the right upper lobe.')).toBeInTheDocument();
    expect(screen.queryByRole('textbox', { name: 'FINDINGS body' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Copy all' }));
    await screen.findByText('Copied');
    expect(copied).toEqual(['FINDINGS:\nA 6 mm nodule in the right upper lobe.\n\nIMPRESSION:\nSmall pulmonary nodule.']);

    fireEvent.click(screen.getByRole('button', { name: 'Restore the latest edit' }));
    expect(screen.getByRole('textbox', { name: 'FINDINGS body' })).toHaveValue('A 8 mm nodule in the right upper lobe.');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Headers' }));
    fireEvent.click(screen.getByRole('button', { name: 'Copy FINDINGS to clipboard' }));
    await waitFor(() => expect(copied).toHaveLength(2));
    expect(copied[1]).toBe('A 8 mm nodule in the right upper lobe.');
  });

  it('shows the word difference of a changed section against the paste', async () => {
    showPage();
    await runEdit();
    fireEvent.click(screen.getByRole('button', { name: 'Diff' }));
    expect(screen.queryByRole('textbox', { name: 'FINDINGS body' })).toBeNull();
    // The unchanged section stays editable.
    expect(screen.getByRole('textbox', { name: 'IMPRESSION body' })).toBeInTheDocument();
  });

  it('saves an unsaved result before starting a new review', async () => {
    showPage();
    await runEdit();
    fireEvent.click(screen.getByRole('button', { name: 'Save review and start a new one' }));
    await waitFor(() => expect(backend.saves).toHaveLength(1));
    expect(backend.saves[0]).toMatchObject({ request_id: 'run-1', original_source_report: PASTE, edit_dictation: 'change 6 mm to 8 mm' });
    await screen.findByText(/The edited report will appear here/);
    expect(screen.getByRole('textbox', { name: 'Source report' })).toHaveValue('');
    expect(screen.getByRole('button', { name: 'Clear and start a new review' })).toBeInTheDocument();
  });

  it('keeps the review when the save before a new one fails', async () => {
    backend = fakeService(true);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    showPage();
    await runEdit();
    fireEvent.click(screen.getByRole('button', { name: 'Save review and start a new one' }));
    await waitFor(() => expect(log).toHaveBeenCalledWith('Save before reset failed:', expect.stringContaining('Backend unavailable')));
    expect(screen.getByText('Edited report')).toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'Source report' })).toHaveValue(PASTE);
    expect(screen.getAllByText(/Backend unavailable/).length).toBeGreaterThan(0);
  });

  it('dictation continues the typed correction, and Generate ends the recording first', async () => {
    showPage();
    fireEvent.change(screen.getByRole('textbox', { name: 'Source report' }), { target: { value: PASTE } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Correction' }), { target: { value: 'change 6 mm to 8 mm ' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Record' }));
    await screen.findByRole('button', { name: 'Stop' });
    expect(screen.getByRole('textbox', { name: 'Correction' })).toHaveAttribute('readonly');
    act(() => vendor.final('in findings'));
    await waitFor(() => expect(screen.getByRole('textbox', { name: 'Correction' })).toHaveValue('change 6 mm to 8 mm in findings '));

    fireEvent.click(screen.getByRole('button', { name: 'Generate edits' }));
    await waitFor(() => expect(backend.streams).toHaveLength(1));
    expect(vendor.calls).toContain('stopRecording');
    expect(backend.streams[0].request.correction).toBe('change 6 mm to 8 mm in findings');
  });

  it('goes to the history', async () => {
    showPage();
    fireEvent.click(screen.getByRole('button', { name: 'QC history' }));
    expect(await screen.findByText('History page')).toBeInTheDocument();
  });
});
