import { act, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { DialogProvider } from '../../core/app/DialogProvider';
import { useAuthStore } from '../../core/auth/useAuthStore';
import FloaterRoute from './FloaterRoute';

const stored = (role: string | null) =>
  JSON.stringify({
    state: role
      ? { isAuthenticated: true, user: { id: 'u', name: 'N', email: 'n@x.org', specialization: '', role, reportDetailLevel: 'simple', createdAt: '', updatedAt: '' } }
      : { isAuthenticated: false, user: null },
    version: 0,
  });

/** Plays another window writing the session: the storage event reaches this page only. */
async function otherWindowWrites(value: string) {
  localStorage.setItem('auth-storage', value);
  await act(async () => {
    window.dispatchEvent(new StorageEvent('storage', { key: 'auth-storage', newValue: value }));
  });
}

describe('floating panel page', () => {
  it('follows sign-in and sign-out in the main window', async () => {
    useAuthStore.setState({ user: null, isAuthenticated: false });
    // The page's root provides the confirmation dialogs (the copy question asks through them).
    const { container } = render(
      <DialogProvider>
        <FloaterRoute />
      </DialogProvider>,
    );
    expect(container).toBeEmptyDOMElement();

    await otherWindowWrites(stored('radiologist'));
    expect(await screen.findByText('Ready', {}, { timeout: 15_000 })).toBeInTheDocument();
    expect(screen.getByText('Click to dictate · no enrollment')).toBeInTheDocument();

    // A QC reviewer gets the QC panel in place of the radiologist's.
    await otherWindowWrites(stored('qc_reviewer'));
    await waitFor(() => expect(container.querySelector('.qc-floater')).not.toBeNull(), { timeout: 15_000 });
    expect(screen.getByText('Ready')).toBeInTheDocument();

    await otherWindowWrites(stored(null));
    expect(container).toBeEmptyDOMElement();
    // Both panels are loaded on first use, which takes a while in a cold test run.
  }, 40_000);
});
