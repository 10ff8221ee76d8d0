import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SAFE_COPY, readSafeCopy, safeCopyService, useSafeCopyStore, type StoredSafeCopy } from '../../../services/safeCopy';
import { MeaningGuardCard } from '../guard/MeaningGuardCard';
import { PasteFormatCard } from './PasteFormatCard';

let stored: StoredSafeCopy;

beforeEach(() => {
  stored = {};
  useSafeCopyStore.setState({ settings: { ...DEFAULT_SAFE_COPY }, loaded: false, isLoading: false, error: null });
  vi.spyOn(safeCopyService, 'load').mockImplementation(async () => readSafeCopy({ safe_copy: stored }));
  vi.spyOn(safeCopyService, 'save').mockImplementation(async (changes) => {
    stored = { ...stored, ...changes };
    return readSafeCopy({ safe_copy: stored });
  });
});

const plainPreview = () => screen.getByTestId('paste-preview-plain').textContent;

describe('PasteFormatCard', () => {
  it('previews the report in both forms and follows the options being edited before they are saved', async () => {
    render(<PasteFormatCard reportText={'FINDINGS:\nNo **acute** abnormality.'} />);
    await waitFor(() => expect(safeCopyService.load).toHaveBeenCalled());
    expect(plainPreview()).toBe('FINDINGS:\nNo acute abnormality.');
    expect(screen.getByTestId('paste-preview-rich').innerHTML).toContain('<strong>acute</strong>');

    fireEvent.click(screen.getByRole('checkbox', { name: 'Colon after headings' }));
    expect(plainPreview()).toBe('FINDINGS\nNo acute abnormality.');
    expect(safeCopyService.save).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(stored.paste_profiles?.[0]).toMatchObject({ name: 'Plain text', heading_colon: false }));
    expect(screen.getByRole('button', { name: 'Save changes' })).toBeDisabled();
  });

  it('previews a sample report when there is none', async () => {
    render(<PasteFormatCard />);
    await waitFor(() => expect(safeCopyService.load).toHaveBeenCalled());
    expect(plainPreview()).toContain('IMPRESSION:\n6 mm right distal ureteric calculus.');
  });

  it('creates a named profile, refuses a taken name, and makes a profile the one copies use', async () => {
    render(<PasteFormatCard />);
    await waitFor(() => expect(safeCopyService.load).toHaveBeenCalled());
    fireEvent.click(screen.getByRole('button', { name: 'New profile' }));
    const name = screen.getByRole('textbox', { name: 'Profile name' });
    fireEvent.change(name, { target: { value: 'rich TEXT' } });
    expect(screen.getByText('A profile with this name exists')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Create' })).toBeDisabled();

    fireEvent.change(name, { target: { value: 'PowerScribe' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create' }));
    const profiles = screen.getByRole('radiogroup', { name: 'Paste profiles' });
    await waitFor(() => expect(within(profiles).getByRole('radio', { name: 'PowerScribe' })).toHaveAttribute('aria-checked', 'true'));
    expect(stored.paste_profiles?.map((p) => p.name)).toEqual(['Plain text', 'Rich text', 'PowerScribe']);

    fireEvent.click(screen.getByRole('button', { name: 'Use for copying' }));
    await waitFor(() => expect(stored.active_paste_profile).toBe('PowerScribe'));
    expect(screen.getByRole('button', { name: 'Active profile' })).toBeDisabled();

    fireEvent.click(screen.getByRole('button', { name: 'Delete profile' }));
    await waitFor(() => expect(stored.paste_profiles?.map((p) => p.name)).toEqual(['Plain text', 'Rich text']));
    expect(stored.active_paste_profile).toBe('Plain text');
  });

  it('says so when saving fails and keeps the edit', async () => {
    vi.mocked(safeCopyService.save).mockRejectedValueOnce(new Error('Failed to update profile'));
    render(<PasteFormatCard />);
    await waitFor(() => expect(safeCopyService.load).toHaveBeenCalled());
    fireEvent.click(screen.getByRole('checkbox', { name: 'Blank line between sections' }));
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Failed to update profile');
    expect(screen.getByRole('checkbox', { name: 'Blank line between sections' })).not.toBeChecked();
  });
});

describe('MeaningGuardCard', () => {
  it('turns the guard off and on through the profile', async () => {
    render(<MeaningGuardCard />);
    const toggle = screen.getByRole('switch', { name: 'Check reports against my dictation' });
    await waitFor(() => expect(safeCopyService.load).toHaveBeenCalled());
    expect(toggle).toHaveAttribute('aria-checked', 'true');
    fireEvent.click(toggle);
    await waitFor(() => expect(toggle).toHaveAttribute('aria-checked', 'false'));
    expect(stored.meaning_guard).toBe(false);
    fireEvent.click(toggle);
    await waitFor(() => expect(stored.meaning_guard).toBe(true));
  });

  it('stays as it was when saving fails', async () => {
    vi.mocked(safeCopyService.save).mockRejectedValueOnce(new Error('Failed to update profile'));
    render(<MeaningGuardCard />);
    await waitFor(() => expect(safeCopyService.load).toHaveBeenCalled());
    fireEvent.click(screen.getByRole('switch'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Failed to update profile');
    expect(screen.getByRole('switch')).toHaveAttribute('aria-checked', 'true');
  });
});
