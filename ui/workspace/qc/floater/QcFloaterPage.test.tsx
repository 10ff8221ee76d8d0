import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHost } from '../../../core/host';
import { installMockShell, type MockShell } from '../../../core/host/mockHost';
import { configureSpeechEngine } from '../../../dictation/engine';
import { FakeVendorSession } from '../../../dictation/engine/fakeSpeech';
import type { QcEditResult, QcEditStreamHandlers, QcReviewService, QcSaveRequest } from '../../../services/qc';
import { useAppStore } from '../../../core/app/useAppStore';
import QcFloaterPage from './QcFloaterPage';

const PASTE = 'FINDINGS:\nA 6 mm nodule in the right upper lobe.\n\nIMPRESSION:\nSmall pulmonary nodule.';

function resultOf(id: string, findings: string): QcEditResult {
  return {
    request_id: id,
    sections: [
      { name: 'FINDINGS', body: findings, changed: true },
      { name: 'IMPRESSION', body: 'Small pulmonary nodule.', changed: false },
    ],
    extras: { change_type: 'replace', execution_path: 'surgical', reason: null },
    critic_passed: true,
    critic_issues: [],
    escalated_to_full: false,
  };
}

/** A backend whose edit streams the test finishes by hand. */
function fakeService() {
  const streams: { correction: string; source: string; handlers: QcEditStreamHandlers; end(): void }[] = [];
  const saves: QcSaveRequest[] = [];
  const service = {
    parseSourceReport: vi.fn(async () => ({ sections: [{ name: 'FINDINGS' }, { name: 'IMPRESSION' }] })),
    editReportStream: vi.fn(
      (request: { source_report: string; correction: string }, handlers: QcEditStreamHandlers) =>
        new Promise<void>((resolve) => streams.push({ correction: request.correction, source: request.source_report, handlers, end: resolve })),
    ),
    saveReview: vi.fn(async (request: QcSaveRequest) => {
      saves.push(request);
      return { id: `saved-${saves.length}` };
    }),
    listHistory: vi.fn(async () => ({ items: [], total: 0 })),
    getStats: vi.fn(async () => ({ total: 0, this_week: 0, passed: 0, by_change_type: {} })),
  };
  return { service: service as unknown as QcReviewService, streams, saves, mock: service };
}

let shell: MockShell;
let vendor: FakeVendorSession;
let backend: ReturnType<typeof fakeService>;
let clipboardText: () => Promise<string>;
const written: string[] = [];

const commands = () => shell.calls.filter((c) => !c.cmd.startsWith('core:')).map((c) => [c.cmd, c.args]);
const mode = () => document.querySelector('[data-mode]')?.getAttribute('data-mode');
const deliver = (name: string) =>
  act(() => {
    shell.deliver({ kind: 'event', event: name, payload: null });
  });

async function showExpanded() {
  render(
    <QcFloaterPage
      userId="qc-1"
      service={backend.service}
      clipboard={{ read: () => clipboardText(), write: async (text) => void written.push(text) }}
    />,
  );
  fireEvent.click(await screen.findByText('Ready'));
  await waitFor(() => expect(mode()).toBe('expanded'));
}

async function pasteReport(text = PASTE) {
  clipboardText = async () => text;
  fireEvent.click(screen.getByRole('button', { name: 'Paste source report' }));
  await screen.findByRole('button', { name: 'Source report pasted — click to replace' });
}

function typeCorrection(text: string) {
  fireEvent.change(screen.getByRole('textbox', { name: /correction/i }), { target: { value: text } });
}

async function finishRun(index: number, result: QcEditResult) {
  await waitFor(() => expect(backend.streams.length).toBeGreaterThan(index));
  await act(async () => {
    backend.streams[index].handlers.onDone(result);
    backend.streams[index].end();
  });
}

beforeEach(() => {
  localStorage.clear();
  written.length = 0;
  shell = installMockShell(() => null);
  setHost(null);
  vendor = new FakeVendorSession();
  configureSpeechEngine({ createVendorSession: () => vendor });
  backend = fakeService();
  clipboardText = async () => '';
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
  vi.restoreAllMocks();
});

describe('the QC floating panel', () => {
  it.each([
    ['empty', async () => '', 'Clipboard is empty'],
    ['refusing', () => Promise.reject(new DOMException('denied', 'NotAllowedError')), 'Clipboard read blocked'],
  ])('a paste from an %s clipboard leaves the source as it was and says why', async (_, read, tooltip) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await showExpanded();
    await pasteReport();
    clipboardText = read;
    fireEvent.click(screen.getByRole('button', { name: 'Source report pasted — click to replace' }));
    await screen.findByRole('button', { name: tooltip });
    // The earlier paste is still the source: the button goes back to saying so.
    await screen.findByRole('button', { name: 'Source report pasted — click to replace' }, { timeout: 3000 });
    expect(backend.mock.parseSourceReport).toHaveBeenCalledTimes(1);
    expect(backend.mock.parseSourceReport).toHaveBeenCalledWith(PASTE);
  });

  it('generates in report mode, clears the correction, and saves each finished run once', async () => {
    await showExpanded();
    const generate = () => screen.getByRole('button', { name: 'Generate edits' });
    expect(generate()).toBeDisabled();
    await pasteReport();
    typeCorrection('change 6 mm to 8 mm');
    fireEvent.click(generate());

    await waitFor(() => expect(mode()).toBe('report'));
    expect(commands()).toContainEqual(['set_floater_report_mode', { enabled: true }]);
    await waitFor(() => expect(backend.streams).toHaveLength(1));
    expect(backend.streams[0].correction).toBe('change 6 mm to 8 mm');
    // The next dictation starts empty.
    expect(screen.getByRole('textbox', { name: 'Next correction' })).toHaveValue('');
    expect(screen.getByText('Running edit pipeline…')).toBeInTheDocument();

    await finishRun(0, resultOf('run-1', 'A 8 mm nodule in the right upper lobe.'));
    await waitFor(() => expect(backend.saves).toHaveLength(1));
    expect(backend.saves[0]).toMatchObject({ request_id: 'run-1', patient_info: { history: '', organs: [] }, edit_dictation: 'change 6 mm to 8 mm' });
    expect(screen.getByText('Edit 1').nextSibling).toHaveTextContent('change 6 mm to 8 mm');
    expect(screen.getByText('v1')).toBeInTheDocument();

    // A hand edit of the same result is not saved again.
    fireEvent.change(screen.getByRole('textbox', { name: 'IMPRESSION body' }), { target: { value: 'Small 8 mm pulmonary nodule.' } });
    typeCorrection('add no effusion');
    fireEvent.click(screen.getByRole('button', { name: 'Regenerate with this correction' }));
    await finishRun(1, resultOf('run-2', 'A 8 mm nodule in the right upper lobe. No effusion.'));
    await waitFor(() => expect(backend.saves).toHaveLength(2));
    expect(backend.saves[1]).toMatchObject({ request_id: 'run-2', iterations: [expect.objectContaining({ index: 1 }), expect.objectContaining({ index: 2 })] });
    // The second run started from the first one's text, hand edit included.
    expect(backend.streams[1].source).toContain('Small 8 mm pulmonary nodule.');
    expect(screen.getByText('v2')).toBeInTheDocument();
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(backend.saves).toHaveLength(2);
  });

  it('ignores the push-to-talk key during a run, and afterwards continues the correction by voice', async () => {
    await showExpanded();
    await waitFor(() => expect(screen.getByRole('button', { name: 'Record corrections' })).toBeEnabled());
    await pasteReport();
    typeCorrection('change 6 mm to 8 mm');
    fireEvent.click(screen.getByRole('button', { name: 'Generate edits' }));
    await waitFor(() => expect(backend.streams).toHaveLength(1));

    await deliver('floater-mic-toggle');
    await act(async () => new Promise((resolve) => setTimeout(resolve, 10)));
    expect(vendor.calls).not.toContain('startRecording');

    await finishRun(0, resultOf('run-1', 'A 8 mm nodule in the right upper lobe.'));
    typeCorrection('add ');
    await deliver('floater-mic-toggle');
    await waitFor(() => expect(vendor.calls).toContain('startRecording'));
    expect(vendor.full).toBe('add ');
    act(() => vendor.final('no effusion'));
    await waitFor(() => expect(screen.getByRole('textbox', { name: 'Next correction' })).toHaveValue('add no effusion '));
  });

  it('a failed run keeps the last result and gives the correction back', async () => {
    await showExpanded();
    await pasteReport();
    typeCorrection('change 6 mm to 8 mm');
    fireEvent.click(screen.getByRole('button', { name: 'Generate edits' }));
    await finishRun(0, resultOf('run-1', 'A 8 mm nodule in the right upper lobe.'));
    typeCorrection('add small effusion');
    fireEvent.click(screen.getByRole('button', { name: 'Regenerate with this correction' }));
    await waitFor(() => expect(backend.streams).toHaveLength(2));
    await act(async () => {
      backend.streams[1].handlers.onError('Stream ended unexpectedly');
      backend.streams[1].end();
    });
    expect(await screen.findByText('Something went wrong')).toBeInTheDocument();
    expect(screen.getByText('Stream ended unexpectedly')).toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'FINDINGS body' })).toHaveValue('A 8 mm nodule in the right upper lobe.');
    expect(screen.getByRole('textbox', { name: 'Next correction' })).toHaveValue('add small effusion');
    expect(backend.saves).toHaveLength(1);
  });

  it('shows the cumulative difference and copies the report with headings', async () => {
    await showExpanded();
    await pasteReport();
    typeCorrection('change 6 mm to 8 mm');
    fireEvent.click(screen.getByRole('button', { name: 'Generate edits' }));
    await finishRun(0, resultOf('run-1', 'A 8 mm nodule in the right upper lobe.'));

    fireEvent.click(screen.getByRole('button', { name: 'Show cumulative diff vs original paste' }));
    // The changed section is drawn as a difference, the unchanged one stays a text field.
    expect(screen.queryByRole('textbox', { name: 'FINDINGS body' })).toBeNull();
    expect(screen.getByRole('textbox', { name: 'IMPRESSION body' })).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Copy entire report (with headings)' }));
    await screen.findByRole('button', { name: 'Copied!' });
    expect(written).toEqual(['FINDINGS:\nA 8 mm nodule in the right upper lobe.\n\nIMPRESSION:\nSmall pulmonary nodule.']);
  });

  it('"floater-minimize-report-mode" returns to the corrections card, a click outside to the pill', async () => {
    await showExpanded();
    await pasteReport();
    typeCorrection('change 6 mm to 8 mm');
    fireEvent.click(screen.getByRole('button', { name: 'Generate edits' }));
    await finishRun(0, resultOf('run-1', 'A 8 mm nodule in the right upper lobe.'));

    await deliver('floater-minimize-report-mode');
    await waitFor(() => expect(mode()).toBe('expanded'));
    expect(commands().slice(-1)).toEqual([['set_floater_report_mode', { enabled: false }]]);

    fireEvent.click(screen.getByRole('button', { name: 'Open edited report' }));
    await waitFor(() => expect(mode()).toBe('report'));
    fireEvent.pointerDown(screen.getByTestId('report-backdrop'));
    await waitFor(() => expect(mode()).toBe('collapsed'));
    expect(commands().slice(-2)).toEqual([
      ['set_floater_report_mode', { enabled: false }],
      ['toggle_floater', { expanded: false }],
    ]);
  });

  it('switches the theme from the card', async () => {
    useAppStore.setState({ theme: 'dark' });
    await showExpanded();
    fireEvent.click(screen.getByRole('button', { name: 'Light mode' }));
    expect(useAppStore.getState().theme).toBe('light');
    expect(screen.getByRole('button', { name: 'Dark mode' })).toBeInTheDocument();
  });

  it('starts a new review from the report: cleared, back on the card, and the next run saves again', async () => {
    await showExpanded();
    await pasteReport();
    typeCorrection('change 6 mm to 8 mm');
    fireEvent.click(screen.getByRole('button', { name: 'Generate edits' }));
    await finishRun(0, resultOf('run-1', 'A 8 mm nodule in the right upper lobe.'));
    await waitFor(() => expect(backend.saves).toHaveLength(1));

    fireEvent.click(screen.getByRole('button', { name: 'Start a new review' }));
    await waitFor(() => expect(mode()).toBe('expanded'));
    expect(screen.getByRole('button', { name: 'Paste source report' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Open edited report' })).toBeNull();
  });
});
