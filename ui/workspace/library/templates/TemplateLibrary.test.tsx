import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DialogProvider } from '../../../core/app/DialogProvider';
import { NotificationProvider } from '../../../core/app/NotificationProvider';
import { NetworkError } from '../../../core/api';
import { setHost } from '../../../core/host';
import { installMockShell, type MockShell } from '../../../core/host/mockHost';
import type { TemplateListItem } from '../../../core/records/types';
import { templateService, type TemplatePage } from '../../../services/templates';
import { TemplateLibrary } from './TemplateLibrary';

let shell: MockShell;

const item = (id: number, name = `Template ${id}`, extra: Partial<TemplateListItem> = {}): TemplateListItem => ({
  id,
  name,
  study_fk: 1,
  study_name: 'Brain Plain',
  modality: 'CT',
  is_default: false,
  is_system_template: false,
  created_at: '2026-01-01T00:00:00Z',
  ...extra,
});

const page = (items: TemplateListItem[], total = items.length, pageNo = 1, total_pages = Math.ceil(total / 12)): TemplatePage => ({
  items,
  total,
  page: pageNo,
  page_size: 12,
  total_pages,
});

const many = (count: number, from = 1) => Array.from({ length: count }, (_, i) => item(from + i));

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function show() {
  render(
    <NotificationProvider>
      <DialogProvider>
        <TemplateLibrary />
      </DialogProvider>
    </NotificationProvider>,
  );
  await settle();
}

/** The confirmation, once its lazily loaded dialog has appeared. */
async function question() {
  await settle();
  return screen.getByRole('alertdialog');
}

const emitted = () => shell.calls.filter((c) => c.cmd === 'core:event|emit').map((c) => c.args.event);

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem('firebase_id_token', 'token');
  shell = installMockShell(() => null);
  setHost(null);
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
  vi.useRealTimers();
});

describe('the template library list', () => {
  it('shows the first page of active own templates with the counter and a pager', async () => {
    const list = vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page(many(12), 30));
    await show();
    expect(list).toHaveBeenCalledWith({ page: 1, page_size: 12, is_active: true });
    expect(screen.getByText('12 of 30 templates')).toBeInTheDocument();
    expect(screen.getByText('Page 1 of 3 (30 total templates)')).toBeInTheDocument();
    expect(screen.getAllByRole('button', { name: /^Template \d+$/ })).toHaveLength(12);

    list.mockResolvedValue(page(many(6, 25), 30, 3));
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    await settle();
    expect(list).toHaveBeenLastCalledWith({ page: 3, page_size: 12, is_active: true });
    expect(screen.getByText('6 of 30 templates')).toBeInTheDocument();
  });

  it('fails at once without a stored sign-in token, and suggests signing in again', async () => {
    localStorage.removeItem('firebase_id_token');
    const list = vi.spyOn(templateService, 'getPaginatedTemplates');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await show();
    expect(list).not.toHaveBeenCalled();
    const box = screen.getByRole('alert');
    expect(box).toHaveTextContent('Error Loading Templates');
    expect(box).toHaveTextContent('Not authenticated - Please login first');
    expect(box).toHaveTextContent('Please try refreshing the page or logging in again.');
  });

  it.each([
    ['a server error shows its message without the sign-in hint', new NetworkError('Internal error', { status: 500 }), 'Internal error', false],
    ['a refusal shows the sign-in hint', new NetworkError('Forbidden', { status: 403, isAuthError: true }), 'Forbidden', true],
  ])('%s', async (_name, error, message, hint) => {
    vi.spyOn(templateService, 'getPaginatedTemplates').mockRejectedValue(error);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await show();
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    expect(screen.queryByText('Please try refreshing the page or logging in again.') !== null).toBe(hint);
  });

  it('shows no error box when the connection is lost (the connectivity screen takes over)', async () => {
    vi.spyOn(templateService, 'getPaginatedTemplates').mockRejectedValue(new NetworkError('offline', { isNoInternet: true }));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await show();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByText('Error Loading Templates')).toBeNull();
    expect(log).toHaveBeenCalledWith('Error fetching templates:', expect.any(NetworkError));
  });

  it('offers the first template on an empty own tab, and only a line on an empty system tab', async () => {
    vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page([]));
    const system = vi.spyOn(templateService, 'getSystemTemplates').mockResolvedValue(page([]));
    await show();
    expect(screen.getByText('No templates found')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Create Your First Template' })).toBeInTheDocument();

    fireEvent.mouseDown(screen.getByRole('tab', { name: 'System Templates' }));
    await settle();
    expect(system).toHaveBeenCalledWith({ page: 1, page_size: 12, is_active: true });
    expect(screen.getByText('No system templates available')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Create Template' })).toBeNull();
  });

  it('gives system templates no delete button and shows the badges', async () => {
    vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page([item(1, 'Mine', { is_default: true })]));
    vi.spyOn(templateService, 'getSystemTemplates').mockResolvedValue(page([item(2, 'Shared', { is_system_template: true })]));
    await show();
    const mine = screen.getByRole('button', { name: 'Mine' });
    expect(within(mine).getByText('Default')).toBeInTheDocument();
    expect(within(mine).getByRole('button', { name: 'Delete template' })).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'System Templates' }));
    await settle();
    const shared = screen.getByRole('button', { name: 'Shared' });
    expect(within(shared).getByText('System')).toBeInTheDocument();
    expect(within(shared).queryByRole('button', { name: 'Delete template' })).toBeNull();
  });
});

describe('searching templates', () => {
  it('waits 300 ms, searches every page of the tab and pages the matches by twelve', async () => {
    const list = vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page(many(12), 40));
    const everything = [...many(13).map((t) => ({ ...t, name: `Chest ${t.id}` })), ...many(20, 100)];
    const all = vi.spyOn(templateService, 'getTemplates').mockResolvedValue(everything);
    await show();
    fireEvent.change(screen.getByPlaceholderText('Search templates...'), { target: { value: 'ches' } });
    await settle(150);
    fireEvent.change(screen.getByPlaceholderText('Search templates...'), { target: { value: 'chest' } });
    await settle(299);
    expect(all).not.toHaveBeenCalled();
    await settle(1);
    expect(all).toHaveBeenCalledTimes(1);
    expect(screen.getByText('13 results found')).toBeInTheDocument();
    expect(screen.getAllByRole('button', { name: /^Chest \d+$/ })).toHaveLength(12);
    expect(screen.getByText('Page 1 of 2 (13 total templates)')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: /Next/ }));
    await settle();
    expect(screen.getAllByRole('button', { name: /^Chest \d+$/ }).map((b) => b.getAttribute('aria-label'))).toEqual(['Chest 13']);
    // Paging through results uses what was fetched.
    expect(all).toHaveBeenCalledTimes(1);
    expect(list).toHaveBeenCalledTimes(1);
  });

  it('says when nothing matches, and a change of tab clears the search', async () => {
    vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page([item(1)]));
    vi.spyOn(templateService, 'getTemplates').mockResolvedValue([item(1)]);
    const system = vi.spyOn(templateService, 'getSystemTemplates').mockResolvedValue(page([item(5, 'Shared', { is_system_template: true })]));
    const allSystem = vi.spyOn(templateService, 'getAllSystemTemplates');
    await show();
    fireEvent.change(screen.getByPlaceholderText('Search templates...'), { target: { value: 'zzz' } });
    await settle(300);
    expect(screen.getByText('No templates match "zzz"')).toBeInTheDocument();

    fireEvent.mouseDown(screen.getByRole('tab', { name: 'System Templates' }));
    await settle(400);
    expect(screen.getByPlaceholderText('Search templates...')).toHaveValue('');
    expect(system).toHaveBeenCalled();
    expect(allSystem).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Shared' })).toBeInTheDocument();
  });
});

describe('deleting a template', () => {
  it('asks first and does nothing when the user cancels', async () => {
    vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page([item(1, 'CT Head')]));
    const remove = vi.spyOn(templateService, 'deleteTemplate');
    await show();
    fireEvent.click(screen.getByRole('button', { name: 'Delete template' }));
    const asked = await question();
    expect(asked).toHaveTextContent('This will permanently delete the template "CT Head". This action cannot be reversed.');
    fireEvent.click(within(asked).getByRole('button', { name: 'Cancel' }));
    await settle();
    expect(remove).not.toHaveBeenCalled();
  });

  it('deletes on confirmation, reloads the page and announces the change', async () => {
    const list = vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page([item(1, 'CT Head'), item(2)]));
    const remove = vi.spyOn(templateService, 'deleteTemplate').mockResolvedValue();
    await show();
    list.mockResolvedValue(page([item(2)]));
    fireEvent.click(within(screen.getByRole('button', { name: 'CT Head' })).getByRole('button', { name: 'Delete template' }));
    fireEvent.click(within(await question()).getByRole('button', { name: 'Delete' }));
    await settle();
    expect(remove).toHaveBeenCalledWith(1);
    expect(list).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole('button', { name: 'CT Head' })).toBeNull();
    expect(emitted()).toEqual(['templates-updated']);
  });

  it('goes back a page when the last card of the last page is deleted', async () => {
    const list = vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page(many(12), 13));
    vi.spyOn(templateService, 'deleteTemplate').mockResolvedValue();
    await show();
    list.mockResolvedValue(page([item(13)], 13, 2));
    fireEvent.click(screen.getByRole('button', { name: '2' }));
    await settle();
    list.mockResolvedValue(page(many(12), 12));
    fireEvent.click(screen.getByRole('button', { name: 'Delete template' }));
    fireEvent.click(within(await question()).getByRole('button', { name: 'Delete' }));
    await settle();
    expect(list).toHaveBeenLastCalledWith({ page: 1, page_size: 12, is_active: true });
    expect(screen.getAllByRole('button', { name: /^Template \d+$/ })).toHaveLength(12);
  });

  it('reports a failed delete with the detail and keeps the card', async () => {
    vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue(page([item(1, 'CT Head')]));
    vi.spyOn(templateService, 'deleteTemplate').mockRejectedValue(new NetworkError('Template is in use', { status: 409 }));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await show();
    fireEvent.click(screen.getByRole('button', { name: 'Delete template' }));
    fireEvent.click(within(await question()).getByRole('button', { name: 'Delete' }));
    await settle();
    expect(screen.getByText('Failed to delete template: Template is in use')).toBeInTheDocument();
    expect(log).toHaveBeenCalledWith('Delete API error:', expect.any(NetworkError));
    expect(screen.getByRole('button', { name: 'CT Head' })).toBeInTheDocument();
    expect(emitted()).toEqual([]);
  });
});
