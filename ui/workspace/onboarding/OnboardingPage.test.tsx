import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NotificationProvider } from '../../core/app/NotificationProvider';
import { useAppStore } from '../../core/app/useAppStore';
import { useAuthStore } from '../../core/auth/useAuthStore';
import type { User } from '../../core/records/types';
import { configureSpeechEngine } from '../../dictation/engine';
import { FakeVendorSession } from '../../dictation/engine/fakeSpeech';
import { defaultCtx, JOURNEY_STORAGE_KEY, type JourneyCtx, type ScreenId } from './journey/journeyRecord';
import OnboardingPage from './OnboardingPage';

const permissions = vi.hoisted(() => {
  const view = (status: string) => ({
    permissionStatus: status,
    isChecking: false,
    canRequest: status === 'prompt',
    message: '',
    hasAskedBefore: false,
    checkPermission: async () => {},
    requestPermission: async () => true,
    openSettings: async () => {},
  });
  return { mic: view('prompt'), accessibility: view('granted'), view };
});

vi.mock('../../dictation/microphone', () => ({
  useMicrophonePermission: () => permissions.mic,
  useAccessibilityPermission: () => permissions.accessibility,
}));

const user: User = {
  id: 'uid-7',
  name: 'Priya Nair',
  email: 'priya@clinic.org',
  specialization: 'Radiology',
  role: 'radiologist',
  reportDetailLevel: 'simple',
  createdAt: '',
  updatedAt: '',
};

let vendor: FakeVendorSession;

function start(screenId?: ScreenId, ctx: Partial<JourneyCtx> = {}) {
  if (screenId) localStorage.setItem(JOURNEY_STORAGE_KEY, JSON.stringify({ screen: screenId, ctx: { ...defaultCtx(), ...ctx } }));
  render(
    <NotificationProvider>
      <MemoryRouter initialEntries={['/onboarding']}>
        <Routes>
          <Route path="/onboarding" element={<OnboardingPage />} />
          <Route path="/" element={<p>Main window</p>} />
          <Route path="/auth" element={<p>Sign-in page</p>} />
        </Routes>
      </MemoryRouter>
    </NotificationProvider>,
  );
}

const stored = () => JSON.parse(localStorage.getItem(JOURNEY_STORAGE_KEY) ?? 'null') as { screen: ScreenId; ctx: JourneyCtx } | null;
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const altDown = (init: KeyboardEventInit = {}) => fireEvent.keyDown(window, { key: 'Alt', code: 'AltLeft', ...init });

beforeEach(() => {
  document.documentElement.classList.add('no-anim');
  permissions.mic = permissions.view('prompt');
  permissions.accessibility = permissions.view('granted');
  vendor = new FakeVendorSession();
  configureSpeechEngine({ createVendorSession: () => vendor });
  useAuthStore.setState({ user: null, isAuthenticated: false, isLoading: false, error: null });
  useAppStore.setState({ onboardingCompleted: false });
});

afterEach(() => {
  document.documentElement.classList.remove('no-anim');
  localStorage.clear();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the identity and challenge screens', () => {
  it('takes the name without a leading "Dr.", the specialty and the pace, and keeps them', async () => {
    start();
    const name = await screen.findByPlaceholderText('your name');
    expect(screen.getByText('Hello, Doctor.')).toBeInTheDocument();
    fireEvent.change(name, { target: { value: 'dr. Priya Nair' } });
    expect(name).toHaveValue('Priya Nair');
    expect(button("Let's begin, Dr. Priya")).toBeDisabled();
    fireEvent.click(screen.getByRole('radio', { name: 'Nuclear medicine' }));
    fireEvent.click(button("Let's begin, Dr. Priya"));

    await screen.findByText("Dr. Priya, what's your personal record for cases in a day?");
    expect(stored()).toMatchObject({ screen: 'challenge', ctx: { name: 'Priya Nair', spec: 'Nuclear medicine' } });
    expect(screen.getByTestId('journey-meta')).toHaveTextContent('Dr. Priya Nair·Nuclear medicine');
    fireEvent.click(screen.getByRole('radio', { name: '20–30' }));
    expect(screen.getByTestId('range-result')).toHaveTextContent("78%ahead of the world's radiologistsYou're carrying more than most.");

    const slider = await screen.findByRole('slider', { name: 'Minutes per report' });
    expect(screen.getByText('And can I assume it takes you about 15 minutes per report on average?')).toBeInTheDocument();
    expect(screen.getByTestId('pace-hint')).toHaveTextContent('Drag to set your average');
    expect(screen.queryByRole('button', { name: "Let's try Quorix Flow" })).toBeNull();
    fireEvent.change(slider, { target: { value: '20' } });
    expect(screen.getByText('And can I assume it takes you about 20+ minutes per report on average?')).toBeInTheDocument();
    expect(screen.getByTestId('pace-hint')).toHaveTextContent("Careful and complete. Nobody's rushing you.");
    fireEvent.click(button("Let's try Quorix Flow"));

    await screen.findByText('Your voice, your shortcut');
    expect(stored()).toMatchObject({ screen: 'sandbox', ctx: { maxRange: '20-30', minutes: 20 } });
  });

  it.each([
    ['with reduced motion the form shows after a few milliseconds', true, 2, 4],
    ['the form shows after the title animation', false, 3140, 3150],
  ])('%s', (_, reduced, before, after) => {
    if (!reduced) document.documentElement.classList.remove('no-anim');
    vi.useFakeTimers();
    start();
    act(() => void vi.advanceTimersByTime(before));
    expect(screen.queryByPlaceholderText('your name')).toBeNull();
    act(() => void vi.advanceTimersByTime(after - before));
    expect(screen.getByPlaceholderText('your name')).toBeInTheDocument();
  });

  it('clears earlier answers when the journey is back on its first screen', async () => {
    start('id', { name: 'Old Name', spec: 'Nuclear medicine' });
    expect(await screen.findByPlaceholderText('your name')).toHaveValue('');
    expect(stored()?.ctx).toMatchObject({ name: '', spec: '' });
  });

  it('offers "Log in" while signed out only', async () => {
    start('payoff');
    fireEvent.click(button('Log in'));
    expect(await screen.findByText('Sign-in page')).toBeInTheDocument();
  });
});

describe('the sandbox', () => {
  it('goes from the access gate through dictation to the report, the walkthrough and the writing style', async () => {
    start('sandbox', { name: 'Priya Nair', minutes: 1, prefs: { impression: 'concise', normals: 'standard', advice: 'standard' } });
    const requested = vi.spyOn(permissions.mic, 'requestPermission');
    expect(screen.getByText('Quorix needs your mic to hear you and the Alt key to talk.')).toBeInTheDocument();
    fireEvent.click(button('Allow access'));

    await screen.findByText('How you talk to Quorix');
    expect(requested).toHaveBeenCalledOnce();
    expect(screen.getByText('Your key is the Alt key — either side.')).toBeInTheDocument();
    altDown();
    altDown({ repeat: true });
    expect(screen.getByTestId('key-demo')).toHaveAttribute('data-presses', '2');
    altDown();
    altDown();
    expect(screen.getByTestId('key-demo')).toHaveAttribute('data-presses', '3');
    expect(within(screen.getByTestId('key-demo')).getByRole('status')).toHaveTextContent('Stopped');
    fireEvent.click(button('Got it'));

    expect(await screen.findByTestId('sandbox-hint')).toHaveTextContent('Double-tap Alt or tap the pill, then read aloud.');
    expect(screen.getByText('Click to dictate · no enrollment')).toBeInTheDocument();
    // A double tap of Alt starts dictation; the teleprompter follows what is heard.
    altDown();
    altDown();
    await waitFor(() => expect(screen.getByTestId('dictation-state')).toHaveTextContent('Listening'));
    await waitFor(() => expect(vendor.recording).toBe(true));
    act(() => vendor.final('52-year-old male, CT chest. Small calcified granulomas'));
    await waitFor(() => expect(screen.getByLabelText('Sample dictation')).toHaveAttribute('data-read', '7'));

    fireEvent.click(button('Stop dictation'));
    await waitFor(() => expect(screen.getByTestId('dictation-state')).toHaveTextContent('Captured'));
    expect(screen.getByTestId('sandbox-hint')).toHaveTextContent('Captured. Press Alt+C or tap the pill to generate.');
    fireEvent.keyDown(window, { key: 'c', code: 'KeyC', altKey: true });

    await screen.findByTestId('demo-report');
    // A dictation of under a second at one minute per report: 33 s.
    expect(stored()?.ctx.reportTime).toBe(33);
    expect(screen.getByText('Observations:')).toBeInTheDocument();
    expect(screen.getByText('Obvious findings')).toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'Impression' })).toHaveTextContent('Benign calcified granuloma, RUL. No active disease.');

    const tour = await screen.findByTestId('walkthrough');
    expect(within(tour).getByText('Step 1 of 6')).toBeInTheDocument();
    for (let step = 2; step <= 6; step++) {
      fireEvent.click(within(tour).getByRole('button', { name: 'Next' }));
      expect(within(tour).getByText(`Step ${step} of 6`)).toBeInTheDocument();
      if (step === 4) expect(screen.getByText('Source dictation · what you said')).toBeInTheDocument();
    }
    fireEvent.click(within(tour).getByRole('button', { name: 'Done' }));

    const panel = await screen.findByTestId('style-panel');
    expect(screen.queryByText('Obvious findings')).toBeNull();
    expect(screen.getByText('Findings')).toBeInTheDocument();
    expect(within(panel).getByRole('radio', { name: /Concise/ })).toHaveAttribute('aria-checked', 'true');
    fireEvent.click(within(panel).getByRole('radio', { name: /Descriptive/ }));
    expect(screen.getByRole('textbox', { name: 'Impression' })).toHaveTextContent(/^Small calcified granuloma in the right upper lobe with no associated/);
    fireEvent.click(within(panel).getByRole('button', { name: 'Next' }));
    fireEvent.click(within(panel).getByRole('radio', { name: /Exhaustive/ }));
    expect(screen.getByRole('textbox', { name: 'Negatives' })).toHaveTextContent(/^No focal consolidation, suspicious nodule/);
    fireEvent.click(within(panel).getByRole('button', { name: 'Next' }));
    expect(screen.getByRole('textbox', { name: 'Advice' })).toBeInTheDocument();
    fireEvent.click(within(panel).getByRole('radio', { name: /Omit/ }));
    expect(screen.queryByRole('textbox', { name: 'Advice' })).toBeNull();
    fireEvent.click(within(panel).getByRole('button', { name: 'Save' }));

    await screen.findByText('New personal best');
    expect(stored()).toMatchObject({ screen: 'payoff', ctx: { prefs: { impression: 'descriptive', normals: 'exhaustive', advice: 'omit' } } });
  }, 20_000);

  it('skips the gate when the microphone is already granted, and "Dictate more" goes back to dictation', async () => {
    permissions.mic = permissions.view('granted');
    start('sandbox');
    fireEvent.click(await screen.findByRole('button', { name: 'Got it' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Start dictation' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Stop dictation' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Generate report' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Dictate more' }));
    expect(await screen.findByTestId('sandbox-hint')).toHaveTextContent('Double-tap Alt or tap the pill, then read aloud.');
    expect(screen.getByLabelText('Sample dictation')).toHaveAttribute('data-read', '0');
    expect(screen.queryByTestId('walkthrough')).toBeNull();
  });

  it('keeps a refused microphone at the gate with the way to the system settings', async () => {
    permissions.mic = permissions.view('denied');
    const opened = vi.spyOn(permissions.mic, 'openSettings');
    start('sandbox');
    expect(screen.getByText('Microphone access was denied. Open System Settings to enable it, then come back.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Allow access' })).toBeNull();
    fireEvent.click(button('Open System Settings'));
    expect(opened).toHaveBeenCalledOnce();
    expect(screen.queryByText('How you talk to Quorix')).toBeNull();
  });

  it('stays at the gate when the request is refused', async () => {
    permissions.mic = { ...permissions.view('prompt'), requestPermission: async () => false };
    start('sandbox');
    fireEvent.click(button('Allow access'));
    expect(await screen.findByRole('button', { name: 'Allow access' })).toBeEnabled();
    expect(screen.queryByText('How you talk to Quorix')).toBeNull();
  });
});

describe('the payoff', () => {
  it.each([
    ['no dictation at 15 minutes', { minutes: 15, reportTime: 50 }, '0m 50s', '15 min', '12× faster'],
    ['70 s at one minute', { minutes: 1, reportTime: 33 }, '0m 33s', '1 min', '1.8× faster'],
    ['a journey resumed without a time', { minutes: 20 }, '1m 42s', '20+ min', '11.8× faster'],
  ])('%s', (_, ctx, best, average, factor) => {
    start('payoff', ctx);
    expect(screen.getByTestId('personal-best')).toHaveTextContent(best);
    expect(screen.getByText(average)).toBeInTheDocument();
    expect(screen.getByText(best, { selector: 'dd' })).toBeInTheDocument();
    expect(screen.getByTestId('speed-factor')).toHaveTextContent(factor);
  });
});

describe('the claim', () => {
  const answers = { name: 'Priya Nair', spec: 'Nuclear medicine', maxRange: '10-20', minutes: 9, reportTime: 40, prefs: { impression: 'concise' as const, normals: 'brief' as const, advice: 'omit' as const } };

  it.each([
    ['an address without a dot after the at sign', 'priya@clinic', 'secret-1'],
    ['a five-character password', 'priya@clinic.org', 'short'],
  ])('keeps "Create account" disabled for %s', (_, email, password) => {
    start('claim', answers);
    fireEvent.change(screen.getByPlaceholderText('you@hospital.org'), { target: { value: email } });
    fireEvent.change(screen.getByPlaceholderText('At least 6 characters'), { target: { value: password } });
    expect(button('Create account')).toBeDisabled();
  });

  it('creates the account with the answers, then saves the onboarding record and moves on', async () => {
    const signup = vi.fn(async () => {
      useAuthStore.setState({ user, isAuthenticated: true });
    });
    const updateProfile = vi.fn(async () => {});
    useAuthStore.setState({ signup, updateProfile });
    start('claim', answers);
    expect(screen.getByText('Claim your spot, Dr. Priya.')).toBeInTheDocument();
    expect(screen.getByText('Create your account to save your setup and your new best of 0m 40s.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('radio', { name: 'IN' }));
    fireEvent.change(screen.getByPlaceholderText('you@hospital.org'), { target: { value: ' priya@clinic.org ' } });
    fireEvent.change(screen.getByPlaceholderText('At least 6 characters'), { target: { value: 'secret-1' } });
    fireEvent.click(button('Create account'));

    await screen.findByText('Your templates, your way.');
    expect(signup).toHaveBeenCalledWith({ name: 'Priya Nair', email: 'priya@clinic.org', password: 'secret-1', specialization: 'Nuclear medicine', region: 'IN' });
    expect(updateProfile).toHaveBeenCalledWith({
      onboarding: { max_cases_per_day: '10-20', avg_minutes_per_report: 9, report_prefs: { impression: 'concise', normals: 'brief', advice: 'omit' } },
    });
  });

  it('goes on when only saving the onboarding record fails after the sign-up', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    useAuthStore.setState({
      signup: vi.fn(async () => {
      useAuthStore.setState({ user, isAuthenticated: true });
    }),
      updateProfile: vi.fn(async () => {
        throw new Error('backend down');
      }),
    });
    start('claim', answers);
    fireEvent.change(screen.getByPlaceholderText('you@hospital.org'), { target: { value: 'priya@clinic.org' } });
    fireEvent.change(screen.getByPlaceholderText('At least 6 characters'), { target: { value: 'secret-1' } });
    fireEvent.click(button('Create account'));
    await screen.findByText('Your templates, your way.');
    expect(logged).toHaveBeenCalledWith('Failed to save onboarding prefs:', expect.any(Error));
  });

  it('stays with the message when the account cannot be created', async () => {
    useAuthStore.setState({ signup: vi.fn(async () => Promise.reject(new Error('Email already in use'))) });
    start('claim', answers);
    fireEvent.change(screen.getByPlaceholderText('you@hospital.org'), { target: { value: 'priya@clinic.org' } });
    fireEvent.change(screen.getByPlaceholderText('At least 6 characters'), { target: { value: 'secret-1' } });
    fireEvent.click(button('Create account'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Email already in use');
    expect(button('Create account')).toBeEnabled();
    expect(stored()?.screen).toBe('claim');
  });

  it('saves the profile of a signed-in user, and says so when that fails without a message', async () => {
    const updateProfile = vi.fn().mockRejectedValueOnce(new Error('')).mockResolvedValueOnce(undefined);
    useAuthStore.setState({ user, isAuthenticated: true, updateProfile });
    start('claim', { ...answers, name: '', spec: '' });
    expect(screen.getByText('Keep your status, Dr. Doctor.')).toBeInTheDocument();
    expect(screen.getByText('priya@clinic.org')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Log in' })).toBeNull();
    fireEvent.click(button('Save & continue'));
    expect(await screen.findByRole('alert')).toHaveTextContent("Couldn't save. Please try again.");
    fireEvent.click(button('Save & continue'));
    await screen.findByText('Your templates, your way.');
    expect(updateProfile).toHaveBeenLastCalledWith({
      name: 'Priya Nair',
      specialization: 'Radiology',
      region: 'EU',
      onboarding: { max_cases_per_day: '10-20', avg_minutes_per_report: 9, report_prefs: { impression: 'concise', normals: 'brief', advice: 'omit' } },
    });
  });
});

describe('templates and launch', () => {
  it('previews the chosen template and moves on with the inbuilt ones', async () => {
    start('templates');
    const list = screen.getByRole('list', { name: 'Templates' });
    expect(within(list).getAllByRole('button')).toHaveLength(8);
    expect(within(list).getByText('+500 more')).toBeInTheDocument();
    expect(screen.getByTestId('template-preview')).toHaveTextContent('CT Chest');
    fireEvent.click(within(list).getByRole('button', { name: 'CT Head' }));
    expect(screen.getByTestId('template-preview')).toHaveTextContent('Trauma; rule out intracranial hemorrhage.');
    expect(screen.getByTestId('template-preview')).toHaveTextContent('Bones. No displaced fracture.');
    fireEvent.click(button('Add your templates'));
    expect(await screen.findByRole('dialog', { name: 'Add your templates' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByText('Your templates, your way.')).toBeInTheDocument();
    fireEvent.click(button('Use these for now'));
    await screen.findByText('Everything\'s set. The next report is a real one.');
  });

  it('completes the journey: the record goes, the flag is set and the main window follows', async () => {
    useAuthStore.setState({ user, isAuthenticated: true });
    start('launch', { name: 'Priya Nair' });
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Go read some scans,Dr. Priya.');
    fireEvent.click(button('Start my day'));
    expect(await screen.findByText('Main window')).toBeInTheDocument();
    expect(localStorage.getItem(JOURNEY_STORAGE_KEY)).toBeNull();
    expect(useAppStore.getState().onboardingCompleted).toBe(true);
  });
});
