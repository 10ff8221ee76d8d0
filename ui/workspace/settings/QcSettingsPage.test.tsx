import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { setHost } from '../../core/host';
import { MockRejection, installMockShell, type MockShell } from '../../core/host/mockHost';
import { PTT_SHORTCUT_KEY } from '../../dictation/shortcuts';
import QcSettingsPage from './QcSettingsPage';
import { backendUser, fakeProfileBackend, signInAs, type FakeProfileBackend } from './settingsTestKit';
import { QC_PANEL_AUTO_OPEN_MS } from './useQcPanelAutoOpen';

let shell: MockShell;
let backend: FakeProfileBackend;
let panelAnswer: () => unknown;

const panelCalls = () => shell.calls.filter((c) => c.cmd === 'open_floater_window');

beforeEach(() => {
  signInAs({ role: 'qc_reviewer' });
  backend = fakeProfileBackend(backendUser({ role: 'qc_reviewer', name: 'Sam Reviewer', specialization: 'QA', region: 'EU' }));
  panelAnswer = () => null;
  shell = installMockShell((cmd) => {
    if (cmd === 'open_floater_window') return panelAnswer();
    if (cmd === 'check_microphone_permission') return { status: 'denied', can_request: false, message: '' };
    return null;
  });
  setHost(null);
});

afterEach(() => {
  vi.useRealTimers();
  shell.uninstall();
  setHost(null);
  useAuthStore.setState({ user: null, isAuthenticated: false });
});

describe('opening the floating panel', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('asks for the panel, not expanded, 500 ms after the page shows', async () => {
    render(<QcSettingsPage />);
    await act(async () => vi.advanceTimersByTimeAsync(QC_PANEL_AUTO_OPEN_MS - 1));
    expect(panelCalls()).toEqual([]);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(panelCalls()).toEqual([{ cmd: 'open_floater_window', args: { expand: false } }]);
  });

  it('does not ask when the page is left first', async () => {
    const { unmount } = render(<QcSettingsPage />);
    await act(async () => vi.advanceTimersByTimeAsync(QC_PANEL_AUTO_OPEN_MS - 1));
    unmount();
    await act(async () => vi.advanceTimersByTimeAsync(QC_PANEL_AUTO_OPEN_MS * 4));
    expect(panelCalls()).toEqual([]);
  });

  it('logs a refusal and stays on the page', async () => {
    panelAnswer = () => {
      throw new MockRejection('Could not get primary monitor');
    };
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<QcSettingsPage />);
    await act(async () => vi.advanceTimersByTimeAsync(QC_PANEL_AUTO_OPEN_MS));
    expect(log).toHaveBeenCalledWith('Failed to auto-open QC floater:', expect.anything());
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeInTheDocument();
  });
});

describe('the QC settings page', () => {
  it('shows its own cards and texts, and no report or region settings', async () => {
    render(<QcSettingsPage />);
    await screen.findByRole('button', { name: 'Save Changes' });
    expect(screen.getByText('QC reviewer preferences and shortcuts')).toBeInTheDocument();
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual([
      'Microphone Permission',
      'Mic Toggle Shortcut',
      'Floater Window Shortcut',
      'Profile Information',
    ]);
    expect(screen.getByText(/^Press once to start recording/)).toBeInTheDocument();
    expect(screen.getByText('Global shortcut to open / collapse the floater — works even when the app is in the background.')).toBeInTheDocument();
    expect(screen.queryByRole('combobox', { name: 'Region *' })).toBeNull();
    expect(screen.getByPlaceholderText('QC Reviewer')).toHaveValue('QA');
    expect(screen.getByAltText('Quorix LM')).toBeInTheDocument();
    expect(screen.queryByAltText('HIPAA Compliant')).toBeNull();

    const microphone = screen.getByRole('region', { name: 'Microphone Permission' });
    expect(within(microphone).getByText('Required for dictating corrections')).toBeInTheDocument();
    await within(microphone).findByText('Enable microphone access to dictate corrections');
    expect(within(microphone).getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      'Click "Open Settings" above',
      'Enable microphone access for this app',
      'Restart the app',
    ]);
  });

  it('saves the name and specialization with region US, then loads the profile again', async () => {
    render(<QcSettingsPage />);
    fireEvent.change(await screen.findByPlaceholderText('Dr. John Smith'), { target: { value: 'Sam Q. Reviewer' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
    });
    expect(await screen.findByText('Profile updated successfully')).toBeInTheDocument();
    expect(backend.updates).toEqual([{ name: 'Sam Q. Reviewer', specialization: 'QA', region: 'US' }]);
    expect(backend.loads).toBe(2);
  });

  it.each([
    ['hands a stored push-to-talk key to the shell once more', JSON.stringify({ modifiers: [], code: 'F8', display: 'F8' }), [{ modifiers: [], code: 'F8' }]],
    ['sends nothing when none is stored', null, []],
  ])('%s', async (_name, stored, sent) => {
    if (stored) localStorage.setItem(PTT_SHORTCUT_KEY, stored);
    render(<QcSettingsPage />);
    await screen.findByRole('button', { name: 'Save Changes' });
    expect(shell.calls.filter((c) => c.cmd === 'update_ptt_shortcut').map((c) => c.args)).toEqual(sent);
  });
});
