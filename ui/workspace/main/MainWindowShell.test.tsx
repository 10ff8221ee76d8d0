import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../../core/app/useAppStore';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { leaveGuard } from './leaveGuard';
import MainWindowShell from './MainWindowShell';

function showShell() {
  return render(
    <MemoryRouter initialEntries={['/']}>
      <Routes>
        <Route path="/" element={<MainWindowShell>page</MainWindowShell>} />
        <Route path="*" element={<p>elsewhere</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

async function openUserMenu() {
  fireEvent.keyDown(screen.getByRole('button', { name: 'User menu' }), { key: 'Enter' });
  return screen.findByRole('menu');
}

let ask: ReturnType<typeof vi.fn<() => Promise<boolean>>>;

beforeEach(() => {
  useAppStore.setState({ currentSection: 'reports', sidebarCollapsed: false });
  ask = vi.fn<() => Promise<boolean>>();
  leaveGuard.setDirty(true);
  leaveGuard.setAsk(ask);
});

afterEach(() => {
  leaveGuard.setDirty(false);
  leaveGuard.setAsk(null);
});

describe('leaving an open report with unsaved changes', () => {
  it.each([
    ['a section', 'Dashboard', () => useAppStore.getState().currentSection === 'dashboard'],
    ['the settings', 'Settings', () => useAppStore.getState().currentSection === 'settings'],
  ])('going to %s waits for the answer and stays on no', async (_name, label, arrived) => {
    showShell();
    ask.mockResolvedValueOnce(false);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: label })));
    expect(ask).toHaveBeenCalledTimes(1);
    expect(useAppStore.getState().currentSection).toBe('reports');

    ask.mockResolvedValueOnce(true);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: label })));
    expect(arrived()).toBe(true);
  });

  it('a click on the current section asks nothing and keeps the report open', async () => {
    showShell();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Reports' })));
    expect(ask).not.toHaveBeenCalled();
    expect(leaveGuard.isDirty()).toBe(true);
  });

  it('nothing is asked when nothing is unsaved', async () => {
    leaveGuard.setDirty(false);
    showShell();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Dashboard' })));
    expect(ask).not.toHaveBeenCalled();
    expect(useAppStore.getState().currentSection).toBe('dashboard');
  });

  it('signing out waits for the answer and does not sign out on no', async () => {
    const logout = vi.fn().mockResolvedValue(undefined);
    useAuthStore.setState({ logout });
    showShell();
    ask.mockResolvedValueOnce(false);
    await openUserMenu();
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: /Log out/ })));
    expect(ask).toHaveBeenCalledTimes(1);
    expect(logout).not.toHaveBeenCalled();

    ask.mockResolvedValueOnce(true);
    await act(async () => fireEvent.click(screen.getByRole('menuitem', { name: /Log out/ })));
    expect(logout).toHaveBeenCalledTimes(1);
  });
});
