import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useAppStore } from '../../core/app/useAppStore';
import type { Macro, MacroActivation, Study } from '../../core/records/types';
import { initialMacrosData, macroService, useMacrosStore } from '../../services/macros';
import { studyService } from '../../services/templates';
import MacroDetailPage from './MacroDetailPage';
import { showWithProviders } from './macros/showWithProviders';

const STUDIES: Study[] = [
  { id: 1, study_name: 'Chest PA', modality: 'XRAY' },
  { id: 2, study_name: 'Brain Plain', modality: 'CT' },
];

function macro(extra: Partial<Macro> = {}): Macro {
  return {
    id: 7,
    user_id: 'abcdefgh12345678',
    pathology: 'Pneumonia',
    standard_description: 'Consolidation of the right lower lobe.\nNo effusion.',
    is_system_macro: false,
    referring_physician_fk: 4,
    is_active: true,
    studies: [STUDIES[0]],
    created_at: '2026-01-01T00:00:00Z',
    updated_at: '2026-01-02T00:00:00Z',
    ...extra,
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const show = (id: string) => showWithProviders(<MacroDetailPage />, { path: `/macros/${id}`, route: '/macros/:id' });
const status = () => screen.getByRole('region', { name: 'Status' });

beforeEach(() => {
  useMacrosStore.setState(initialMacrosData());
  useAppStore.setState({ currentSection: 'dashboard' });
  vi.spyOn(macroService, 'listMacros').mockResolvedValue({
    macros: [],
    pagination: { page: 1, page_size: 12, total: 0, total_pages: 0, has_next: false, has_prev: false },
  });
  vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('the macro page', () => {
  it.each(['abc', '12abc', '-3', '1.5'])('refuses the id %j without asking the server', (id) => {
    const load = vi.spyOn(macroService, 'getMacroById');
    show(id);
    expect(screen.getByText('Invalid macro ID')).toBeInTheDocument();
    expect(load).not.toHaveBeenCalled();
  });

  it('shows the macro: wording with its line breaks, studies, status and information', async () => {
    const load = vi.spyOn(macroService, 'getMacroById').mockResolvedValue(macro());
    show('7');
    expect(screen.getByText('Loading macro details...')).toBeInTheDocument();
    expect(await screen.findByRole('heading', { name: 'Pneumonia' })).toBeInTheDocument();
    expect(load).toHaveBeenCalledWith(7);
    expect(screen.getByText('Macro Details')).toBeInTheDocument();
    const wording = within(screen.getByRole('region', { name: 'Standard Description' })).getByText(/Consolidation/);
    expect(wording.textContent).toBe('Consolidation of the right lower lobe.\nNo effusion.');
    expect(within(screen.getByRole('region', { name: 'Associated Studies' })).getByText('Chest PA')).toBeInTheDocument();
    expect(status()).toHaveTextContent('Active');
    expect(screen.getByText('abcdefgh...')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Delete' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Activate' })).not.toBeInTheDocument();
  });

  it('says when the macro has no studies', async () => {
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(macro({ studies: [] }));
    show('7');
    expect(await screen.findByText('No studies associated with this macro')).toBeInTheDocument();
  });

  it('shows a failed load with a retry and a way back to the macros', async () => {
    vi.spyOn(macroService, 'getMacroById').mockRejectedValueOnce(new Error('')).mockResolvedValueOnce(macro());
    show('7');
    expect(await screen.findByText('Macro not found')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByRole('heading', { name: 'Pneumonia' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(useAppStore.getState().currentSection).toBe('library_macros');
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent(/^\/$/));
  });

  it('deletes by deactivating after the question, then goes back to the macros tab', async () => {
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(macro());
    const deactivate = vi.spyOn(macroService, 'deactivateMacro').mockResolvedValue({ message: 'ok', macro_id: 7, is_active: false });
    show('7');
    fireEvent.click(await screen.findByRole('button', { name: 'Delete' }));
    const question = await screen.findByRole('alertdialog');
    expect(question).toHaveTextContent('Are you sure you want to delete "Pneumonia"? This will hide it from the active macros list.');
    fireEvent.click(within(question).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('Macro deleted successfully')).toBeInTheDocument();
    expect(deactivate).toHaveBeenCalledWith(7);
    expect(useAppStore.getState().currentSection).toBe('library_macros');
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent(/^\/$/));
  });

  it('shows an activation at once and takes it back when the server refuses', async () => {
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(macro({ is_active: false }));
    const answer = deferred<MacroActivation>();
    vi.spyOn(macroService, 'activateMacro').mockReturnValue(answer.promise);
    show('7');
    fireEvent.click(await screen.findByRole('button', { name: 'Activate' }));
    expect(status()).toHaveTextContent('Active');
    expect(screen.getByRole('button', { name: 'Activating...' })).toBeDisabled();
    await act(async () => answer.reject(new Error('')));
    expect(await screen.findByText('Failed to activate macro')).toBeInTheDocument();
    expect(status()).toHaveTextContent('Inactive');
    expect(screen.getByRole('button', { name: 'Activate' })).toBeEnabled();
    expect(console.error).toHaveBeenCalledWith('Failed to activate macro:', expect.any(Error));
  });

  it('activates, says so and loads the macro again', async () => {
    const load = vi
      .spyOn(macroService, 'getMacroById')
      .mockResolvedValueOnce(macro({ is_active: false }))
      .mockResolvedValueOnce(macro({ is_active: true }));
    vi.spyOn(macroService, 'activateMacro').mockResolvedValue({ message: 'ok', macro_id: 7, is_active: true });
    show('7');
    fireEvent.click(await screen.findByRole('button', { name: 'Activate' }));
    expect(await screen.findByText('Macro activated successfully')).toBeInTheDocument();
    await waitFor(() => expect(load).toHaveBeenCalledTimes(2));
    expect(await screen.findByRole('button', { name: 'Delete' })).toBeInTheDocument();
    expect(status()).toHaveTextContent('Active');
  });

  it('edits wording and studies in the dialog, sending no studies as null and leaving the physician alone', async () => {
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(macro());
    const update = vi.spyOn(macroService, 'updateMacro').mockResolvedValue(macro({ pathology: 'Lobar pneumonia', studies: [] }));
    show('7');
    fireEvent.click(await screen.findByRole('button', { name: 'Edit' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Macro' });
    expect(within(dialog).getByText('Select studies to associate with this macro (optional)')).toBeInTheDocument();
    fireEvent.change(within(dialog).getByLabelText('Pathology'), { target: { value: ' Lobar pneumonia ' } });
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Remove Chest PA' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Update' }));
    await waitFor(() =>
      expect(update).toHaveBeenCalledWith(7, {
        pathology: 'Lobar pneumonia',
        standard_description: 'Consolidation of the right lower lobe.\nNo effusion.',
        study_ids: null,
      }),
    );
    expect(await screen.findByText('Macro updated successfully')).toBeInTheDocument();
    expect(await screen.findByRole('heading', { name: 'Lobar pneumonia' })).toBeInTheDocument();
    expect(screen.getByText('No studies associated with this macro')).toBeInTheDocument();
  });

  it('keeps the dialog and what was typed when the update fails, and checks the required fields', async () => {
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(macro());
    const update = vi.spyOn(macroService, 'updateMacro').mockRejectedValue(new Error('Pathology already exists'));
    show('7');
    fireEvent.click(await screen.findByRole('button', { name: 'Edit' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Macro' });
    fireEvent.change(within(dialog).getByLabelText('Standard Description'), { target: { value: '  ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Update' }));
    expect(await within(dialog).findByText('Standard description is required')).toBeInTheDocument();
    expect(update).not.toHaveBeenCalled();

    fireEvent.change(within(dialog).getByLabelText('Standard Description'), { target: { value: 'New wording.' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Update' }));
    expect(await screen.findByText('Pathology already exists')).toBeInTheDocument();
    expect(within(dialog).getByLabelText('Standard Description')).toHaveValue('New wording.');
  });

  it('offers no changes to a system macro', async () => {
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(macro({ is_system_macro: true }));
    show('7');
    await screen.findByRole('heading', { name: 'Pneumonia' });
    expect(screen.queryByRole('button', { name: 'Edit' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Delete' })).not.toBeInTheDocument();
  });
});
