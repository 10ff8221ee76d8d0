import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api/NetworkError';
import { AuthGate } from '../../core/app/guards';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { setHost } from '../../core/host';
import { MockRejection, installMockShell, type MockShell } from '../../core/host/mockHost';
import type { BackendUser } from '../../core/records/types';
import { SAVED_LINE_MS } from './preferenceChoice';
import { SettingsPage } from './SettingsPage';
import { backendUser, fakeProfileBackend, signInAs, type FakeProfileBackend } from './settingsTestKit';
import { PROFILE_SAVED_NOTICE_MS } from './useSettingsProfile';

let backend: FakeProfileBackend;
let shell: MockShell | null = null;

beforeEach(() => {
  signInAs();
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  setHost(null);
  useAuthStore.setState({ user: null, isAuthenticated: false });
  vi.useRealTimers();
});

/** Shows the page over a backend holding `profile` and waits for its first load. */
async function showPage(profile: BackendUser = backendUser()) {
  backend = fakeProfileBackend(profile);
  const view = render(<SettingsPage />);
  await screen.findByRole('button', { name: 'Save Changes' });
  return view;
}

const group = (name: string) => screen.getByRole('radiogroup', { name });
const chosenIn = (name: string) =>
  within(group(name))
    .queryAllByRole('radio', { checked: true })
    .map((option) => option.querySelector('span')?.textContent);
const option = (groupName: string, label: string) => within(group(groupName)).getByRole('radio', { name: new RegExp(`^${label}`) });
const click = async (element: HTMLElement) => {
  await act(async () => {
    fireEvent.click(element);
  });
};
const notice = () => screen.queryByRole('alert')?.textContent ?? null;

describe('reading the profile', () => {
  it('shows the loading card until the profile answers, then fills the form', async () => {
    backend = fakeProfileBackend(backendUser({ name: 'Dr. Lena Park', specialization: 'nuclear-medicine' }));
    render(<SettingsPage />);
    expect(screen.getByText('Loading your profile from the server...')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Refresh' })).toBeDisabled();

    expect(await screen.findByPlaceholderText('Dr. John Smith')).toHaveValue('Dr. Lena Park');
    // A specialization picked from the sign-up list shows by its name.
    expect(screen.getByPlaceholderText('Radiology')).toHaveValue('Nuclear Medicine');
    expect(screen.getByLabelText('Email')).toHaveValue('asha@example.test');
    expect(screen.getByLabelText('Email')).toBeDisabled();
    expect(screen.queryByText('Loading your profile from the server...')).toBeNull();
  });

  it.each<[string, string | null, string]>([
    ['"detailed" reads as Enhanced', 'detailed', 'Enhanced'],
    ['"enhanced" as itself', 'enhanced', 'Enhanced'],
    ['"elaborate" reads as Simple', 'elaborate', 'Simple'],
    ['nothing stored reads as Simple', null, 'Simple'],
  ])('detail level: %s', async (_name, stored, shown) => {
    await showPage(backendUser({ preferences: { report_detail_level: stored } }));
    expect(chosenIn('Report Detail Level')).toEqual([shown]);
  });

  it.each<[string, Record<string, unknown> | undefined, [string[], string[], string[]]]>([
    ['nothing stored shows the defaults', undefined, [['Standard'], ['Standard'], ['Include']]],
    ['stored choices show as chosen', { impression: 'concise', normals: 'exhaustive', advice: 'omit' }, [['Concise'], ['Exhaustive'], ['Omit']]],
    ['an advice value not offered shows none chosen', { impression: 'descriptive', advice: 'sometimes' }, [['Descriptive'], ['Standard'], []]],
  ])('writing style: %s', async (_name, prefs, [impression, normals, advice]) => {
    await showPage(backendUser({ preferences: prefs ? { onboarding: { report_prefs: prefs } } : {} }));
    expect(chosenIn('Impression style')).toEqual(impression);
    expect(chosenIn('Normal statements')).toEqual(normals);
    expect(chosenIn('Recommendations')).toEqual(advice);
  });

  it('keeps an advice value it does not offer when another group is saved', async () => {
    await showPage(backendUser({ preferences: { onboarding: { report_prefs: { advice: 'sometimes' } as never } } }));
    await click(option('Normal statements', 'Brief'));
    expect(backend.updates).toEqual([{ onboarding: { report_prefs: { impression: 'standard', normals: 'brief', advice: 'sometimes' } } }]);
  });

  it('falls back to the session user and shows the failure when the profile cannot be loaded', async () => {
    signInAs({ name: 'Dr. Session Copy', email: 'copy@example.test', specialization: 'other' });
    backend = fakeProfileBackend(backendUser());
    backend.failNextLoad(new NetworkError('Backend server is not responding'));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<SettingsPage />);
    expect(await screen.findByPlaceholderText('Dr. John Smith')).toHaveValue('Dr. Session Copy');
    expect(screen.getByLabelText('Email')).toHaveValue('copy@example.test');
    expect(notice()).toBe('Backend server is not responding');
  });

  it("shows the profile service's text for a failure without a message, and Refresh loads again", async () => {
    backend = fakeProfileBackend(backendUser({ name: 'Dr. Fresh' }));
    backend.failNextLoad(new Error(''));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<SettingsPage />);
    await screen.findByRole('button', { name: 'Save Changes' });
    // The profile service gives its own text for a failure without one.
    expect(notice()).toBe('Failed to get profile');

    await click(screen.getByRole('button', { name: 'Refresh' }));
    await waitFor(() => expect(screen.getByPlaceholderText('Dr. John Smith')).toHaveValue('Dr. Fresh'));
    expect(backend.loads).toBe(2);
  });
});

describe('choosing a preference', () => {
  it('shows the new detail level at once, saves it, and shows " Preference saved" for 2 s', async () => {
    await showPage();
    vi.useFakeTimers();
    const release = backend.holdUpdates();
    await click(option('Report Detail Level', 'Enhanced'));
    expect(chosenIn('Report Detail Level')).toEqual(['Enhanced']);
    expect(screen.getByText('Saving…')).toBeInTheDocument();
    expect(backend.updates).toEqual([{ report_detail_level: 'enhanced' }]);

    await act(async () => release());
    expect(screen.getByText('Preference saved')).toBeInTheDocument();
    expect(useAuthStore.getState().user?.reportDetailLevel).toBe('enhanced');
    await act(async () => vi.advanceTimersByTimeAsync(SAVED_LINE_MS - 1));
    expect(screen.getByText('Preference saved')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(screen.queryByText('Preference saved')).toBeNull();
    expect(chosenIn('Report Detail Level')).toEqual(['Enhanced']);
  });

  it('sends the whole writing style when one group changes', async () => {
    await showPage(backendUser({ preferences: { onboarding: { max_cases_per_day: 40, report_prefs: { impression: 'concise' } } } }));
    await click(option('Normal statements', 'Exhaustive'));
    expect(backend.updates).toEqual([{ onboarding: { report_prefs: { impression: 'concise', normals: 'exhaustive', advice: 'include' } } }]);
    expect(await screen.findByText('Preferences saved')).toBeInTheDocument();
    // The rest of the onboarding record stays as it was.
    expect(backend.stored.preferences?.onboarding?.max_cases_per_day).toBe(40);
  });

  it.each([
    {
      name: 'detail level, backend unreachable',
      group: 'Report Detail Level',
      pick: 'Enhanced',
      before: ['Simple'],
      error: new NetworkError('Unable to connect to server', { isBackendDown: true }),
      text: 'Unable to connect to server',
    },
    {
      name: 'detail level, failure without a message',
      group: 'Report Detail Level',
      pick: 'Enhanced',
      before: ['Simple'],
      error: new Error(''),
      // The profile service's own text for a failure without one.
      text: 'Failed to update profile',
    },
    {
      name: 'writing style',
      group: 'Impression style',
      pick: 'Descriptive',
      before: ['Standard'],
      error: new NetworkError('Request failed with status 500', { status: 500 }),
      text: 'Request failed with status 500',
    },
  ])('puts the previous choice back when the save fails: $name', async ({ group: groupName, pick, before, error, text }) => {
    await showPage();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const release = backend.holdUpdates();
    await click(option(groupName, pick));
    expect(chosenIn(groupName)).toEqual([pick]);

    await act(async () => release(error));
    expect(chosenIn(groupName)).toEqual(before);
    expect(notice()).toBe(text);
    expect(screen.queryByText(/saved$/)).toBeNull();
    expect(useAuthStore.getState().user?.reportDetailLevel).toBe('simple');
  });

  it.each([
    { card: 'Report Detail Level', first: ['Report Detail Level', 'Enhanced'], second: ['Report Detail Level', 'Simple'], shown: [['Report Detail Level', ['Enhanced']]] },
    {
      card: 'Report Writing Style',
      first: ['Impression style', 'Concise'],
      second: ['Recommendations', 'Omit'],
      shown: [
        ['Impression style', ['Concise']],
        ['Recommendations', ['Include']],
      ],
    },
  ] as const)('ignores clicks on $card while its save runs', async ({ first, second, shown }) => {
    await showPage();
    const release = backend.holdUpdates();
    await click(option(first[0], first[1]));
    await click(option(second[0], second[1]));
    expect(backend.updates).toHaveLength(1);
    for (const [groupName, chosen] of shown) expect(chosenIn(groupName)).toEqual(chosen);
    await act(async () => release());
  });

  it('does nothing for a click on the option already chosen', async () => {
    await showPage();
    await click(option('Report Detail Level', 'Simple'));
    await click(option('Recommendations', 'Include'));
    expect(backend.updates).toEqual([]);
    expect(screen.queryByText('Saving…')).toBeNull();
  });
});

describe('saving the profile', () => {
  it('shows a profile held in India as United States and stores it as US', async () => {
    await showPage(backendUser({ region: 'IN' }));
    const region = screen.getByRole('combobox', { name: 'Region *' });
    expect(region).toHaveTextContent('United States');

    fireEvent.change(screen.getByPlaceholderText('Dr. John Smith'), { target: { value: '  Dr. Asha Rao-Menon ' } });
    fireEvent.change(screen.getByPlaceholderText('Radiology'), { target: { value: 'Interventional Radiology' } });
    await click(screen.getByRole('button', { name: 'Save Changes' }));

    expect(await screen.findByText('Profile updated successfully')).toBeInTheDocument();
    expect(backend.updates).toEqual([{ name: 'Dr. Asha Rao-Menon', specialization: 'interventional-radiology', region: 'US' }]);
    expect(backend.stored.region).toBe('US');
    // Loaded again after the save.
    expect(backend.loads).toBe(2);
    expect(useAuthStore.getState().user?.name).toBe('Dr. Asha Rao-Menon');
  });

  it('hides "Profile updated successfully" after 3 s', async () => {
    await showPage();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(screen.getByText('Profile updated successfully')).toBeInTheDocument());
    await act(async () => vi.advanceTimersByTimeAsync(PROFILE_SAVED_NOTICE_MS - 100));
    expect(screen.getByText('Profile updated successfully')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(200));
    expect(screen.queryByText('Profile updated successfully')).toBeNull();
  });

  it('offers the other regions only as disabled choices', async () => {
    // What the list needs from a browser and jsdom does not have.
    Object.assign(Element.prototype, { hasPointerCapture: () => false, releasePointerCapture: () => {}, scrollIntoView: () => {} });
    await showPage();
    fireEvent.keyDown(screen.getByRole('combobox', { name: 'Region *' }), { key: 'ArrowDown' });
    const options = await screen.findAllByRole('option');
    expect(options.map((o) => [o.textContent, o.getAttribute('aria-disabled') === 'true'])).toEqual([
      ['United States', false],
      ['European Union', true],
      ['India', true],
    ]);
  });

  it.each([
    ['the error message', new NetworkError('Name too long'), 'Name too long'],
    ['the profile service text when the failure has none', new Error(''), 'Failed to update profile'],
  ])('shows %s when the save fails', async (_name, error, text) => {
    await showPage();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    backend.failUpdates(error);
    await click(screen.getByRole('button', { name: 'Save Changes' }));
    await waitFor(() => expect(notice()).toBe(text));
    expect(backend.loads).toBe(1);
  });

  it('requires a name and sends nothing without one', async () => {
    await showPage();
    fireEvent.change(screen.getByPlaceholderText('Dr. John Smith'), { target: { value: '   ' } });
    await click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(await screen.findByText('Full name is required')).toBeInTheDocument();
    expect(backend.updates).toEqual([]);
  });
});

describe('behind the route guard', () => {
  // The guard covers the screen while the session store is busy; a save from this page must not
  // take the page (and what it shows about the save) away.
  it.each([
    ['a preference', () => option('Report Detail Level', 'Enhanced'), 'Preference saved'],
    ['the profile', () => screen.getByRole('button', { name: 'Save Changes' }), 'Profile updated successfully'],
  ])('keeps the page up while %s is saved', async (_name, control, done) => {
    useAuthStore.setState({ authReady: true });
    backend = fakeProfileBackend(backendUser());
    render(
      <AuthGate>
        <SettingsPage />
      </AuthGate>,
    );
    await screen.findByRole('button', { name: 'Save Changes' });
    const release = backend.holdUpdates();
    await click(control());
    expect(screen.queryByText('Loading...')).toBeNull();
    await act(async () => release());
    expect(await screen.findByText(done)).toBeInTheDocument();
    expect(backend.loads).toBe(done === 'Preference saved' ? 1 : 2);
  });
});

describe('the microphone permission', () => {
  function shellAnswering(status: string) {
    shell = installMockShell((cmd) => {
      if (cmd === 'check_microphone_permission') return { status, can_request: status === 'prompt', message: '' };
      if (cmd === 'open_system_microphone_settings') return null;
      throw new MockRejection(`unexpected ${cmd}`);
    });
    setHost(null);
  }

  it.each([
    ['granted', 'Microphone Access Granted', 'You can use voice recording features', null],
    ['denied', 'Microphone Access Denied', 'Enable microphone access to use voice features', 'Open Settings'],
    ['prompt', 'Microphone Permission Not Requested', 'Grant permission to use voice recording', 'Check Permission'],
    ['unknown', 'Microphone Permission Unknown', 'Grant permission to use voice recording', 'Check Permission'],
  ])('the shell says %s', async (status, headline, detail, button) => {
    shellAnswering(status);
    await showPage();
    const card = screen.getByRole('region', { name: 'Microphone Permission' });
    await within(card).findByText(headline);
    expect(within(card).getByText(detail)).toBeInTheDocument();
    const buttons = within(card).queryAllByRole('button').map((b) => b.textContent);
    expect(buttons).toEqual(button ? [button] : []);
    expect(within(card).queryByText('How to enable microphone access:') !== null).toBe(status === 'denied');
  });

  it('opens the system settings from the denied state, and lists the steps', async () => {
    shellAnswering('denied');
    await showPage();
    const card = screen.getByRole('region', { name: 'Microphone Permission' });
    await click(await within(card).findByRole('button', { name: 'Open Settings' }));
    expect(shell?.calls.map((c) => c.cmd)).toContain('open_system_microphone_settings');
    expect(within(card).getAllByRole('listitem').map((item) => item.textContent)).toEqual([
      'Click "Open Settings" above',
      'Follow the instructions to enable microphone access',
      'Restart the application for changes to take effect',
    ]);
  });
});

describe('the rest of the page', () => {
  it('shows both shortcut cards, the about lines, the logo and the badge, and a place for more cards', async () => {
    backend = fakeProfileBackend(backendUser());
    render(
      <SettingsPage>
        <section aria-label="Paste format">later</section>
      </SettingsPage>,
    );
    await screen.findByRole('button', { name: 'Save Changes' });
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual([
      'Microphone Permission',
      'Mic Toggle Shortcut',
      'Floater Window Shortcut',
      'Responsiveness',
      'Report Detail Level',
      'Report Writing Style',
      'Profile Information',
      'About Your Settings',
    ]);
    const regions = screen.getAllByRole('region').map((r) => r.getAttribute('aria-label'));
    expect(regions.indexOf('Paste format')).toBe(regions.indexOf('Profile Information') + 1);
    expect(screen.getByText('Email:').parentElement).toHaveTextContent('Email: Linked to your account (cannot be changed for security)');
    expect(screen.getByAltText('Quorix LM')).toBeInTheDocument();
    expect(screen.getByAltText('HIPAA Compliant')).toBeInTheDocument();
  });
});
