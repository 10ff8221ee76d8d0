import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { DialogProvider, useDialog, type Dialogs } from './DialogProvider';
import { NotificationProvider, useNotification } from './NotificationProvider';

function Probe({ onReady }: { onReady(dialogs: Dialogs): void }) {
  onReady(useDialog());
  return null;
}

describe('providers', () => {
  it.each([
    ['useNotification', () => useNotification(), 'useNotification must be used within a NotificationProvider'],
    ['useDialog', () => useDialog(), 'useDialog must be used within a DialogProvider'],
  ])('%s outside its provider fails', (_name, hook, message) => {
    const Broken = () => {
      hook();
      return null;
    };
    expect(() => render(<Broken />)).toThrow(message);
  });

  it('a ready-made confirmation resolves true on its button and false on cancel', async () => {
    let dialogs: Dialogs | null = null;
    render(
      <DialogProvider>
        <Probe onReady={(d) => (dialogs = d)} />
      </DialogProvider>,
    );
    const user = userEvent.setup();

    let answer: Promise<boolean> = Promise.resolve(false);
    act(() => {
      answer = dialogs!.confirmDeleteReport();
    });
    expect(await screen.findByRole('alertdialog', { name: 'Delete report?' }, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByText('This will permanently delete the report and all versions.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Delete' }));
    await expect(answer).resolves.toBe(true);

    act(() => {
      answer = dialogs!.confirmFinalize();
    });
    await screen.findByRole('alertdialog', { name: 'Finalize report?' });
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    await expect(answer).resolves.toBe(false);
    await waitFor(() => expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument());
  });

  it('Escape cancels a confirmation', async () => {
    let dialogs: Dialogs | null = null;
    render(
      <DialogProvider>
        <Probe onReady={(d) => (dialogs = d)} />
      </DialogProvider>,
    );
    let answer: Promise<boolean> = Promise.resolve(true);
    act(() => {
      answer = dialogs!.confirm('Proceed?');
    });
    await screen.findByRole('alertdialog', { name: 'Confirm' }, { timeout: 5000 });
    await userEvent.setup().keyboard('{Escape}');
    await expect(answer).resolves.toBe(false);
  });

  it('shows a success toast with its default title', async () => {
    let notify: ReturnType<typeof useNotification> | null = null;
    const Grab = ({ onReady }: { onReady(n: ReturnType<typeof useNotification>): void }) => {
      onReady(useNotification());
      return null;
    };
    render(
      <NotificationProvider>
        <Grab onReady={(n) => (notify = n)} />
      </NotificationProvider>,
    );
    act(() => {
      notify!.showSuccess('Report saved');
    });
    expect(await screen.findByText('Success')).toBeInTheDocument();
    expect(screen.getByText('Report saved')).toBeInTheDocument();
  });
});
