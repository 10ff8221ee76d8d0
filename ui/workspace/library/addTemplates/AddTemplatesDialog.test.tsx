import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NotificationProvider } from '../../../core/app/NotificationProvider';
import { NetworkError } from '../../../core/api';
import { templateSubmissionServiceV2 } from '../../../services/templates/templateSubmissionServiceV2';
import { AddTemplatesDialog, PASTE_PLACEHOLDER } from './AddTemplatesDialog';

function show() {
  const onClose = vi.fn();
  const onAdded = vi.fn();
  render(
    <NotificationProvider>
      <AddTemplatesDialog open onClose={onClose} onAdded={onAdded} />
    </NotificationProvider>,
  );
  return { onClose, onAdded };
}

const sample = (name: string, bytes: number) => new File(['x'.repeat(bytes)], name, { type: name.endsWith('.txt') ? 'text/plain' : '' });
const choose = (...files: File[]) => fireEvent.change(screen.getByTestId('template-file-input'), { target: { files } });
const drop = (...files: File[]) => fireEvent.drop(screen.getByRole('button', { name: 'Choose files to upload' }), { dataTransfer: { files } });
const addButton = () => screen.getByRole('button', { name: 'Add templates' });
const listed = () => within(screen.getByRole('list', { name: 'Chosen files' })).getAllByRole('listitem').map((row) => row.textContent);

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('the "Add your templates" dialog', () => {
  it('lists each file once with its size, and removes one on request', () => {
    show();
    expect(addButton()).toBeDisabled();
    drop(sample('ct-head.txt', 1536));
    drop(sample('ct-head.txt', 1536), sample('notes.txt', 200));
    choose(sample('ct-head.txt', 1536));
    expect(listed()).toEqual(['ct-head.txt2 KB', 'notes.txt200 B']);
    expect(addButton()).toBeEnabled();
    fireEvent.click(screen.getByRole('button', { name: 'Remove ct-head.txt' }));
    expect(listed()).toEqual(['notes.txt200 B']);
  });

  it('leaves out a file of another type and says so', async () => {
    show();
    drop(new File(['png'], 'scan.png', { type: 'image/png' }));
    expect(await screen.findByText(/scan\.png was not added/)).toBeInTheDocument();
    expect(screen.queryByRole('list', { name: 'Chosen files' })).toBeNull();
    expect(addButton()).toBeDisabled();
  });

  it('uploads the chosen files and reports success', async () => {
    let finish!: () => void;
    const upload = vi.spyOn(templateSubmissionServiceV2, 'uploadFiles').mockReturnValue(
      new Promise((resolve) => (finish = () => resolve({ refused: [] }))),
    );
    const { onAdded } = show();
    const files = [sample('a.txt', 10), sample('b.docx', 20)];
    choose(...files);
    fireEvent.click(addButton());
    expect(await screen.findByRole('button', { name: 'Adding…' })).toBeDisabled();
    finish();
    await waitFor(() => expect(onAdded).toHaveBeenCalled());
    expect(upload).toHaveBeenCalledWith(files);
  });

  it('keeps the files and enables the button again when the upload fails', async () => {
    vi.spyOn(templateSubmissionServiceV2, 'uploadFiles').mockRejectedValue(new NetworkError('No template could be derived', { status: 422 }));
    const { onAdded } = show();
    choose(sample('a.txt', 10));
    fireEvent.click(addButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('No template could be derived');
    expect(addButton()).toBeEnabled();
    expect(listed()).toEqual(['a.txt10 B']);
    expect(onAdded).not.toHaveBeenCalled();
  });

  it('names the files the service could not read while the others were added', async () => {
    vi.spyOn(templateSubmissionServiceV2, 'uploadFiles').mockResolvedValue({ refused: [{ file_name: 'b.pdf', detail: 'b.pdf: no text' }] });
    const { onAdded } = show();
    choose(sample('a.txt', 10), sample('b.pdf', 10));
    fireEvent.click(addButton());
    await waitFor(() => expect(onAdded).toHaveBeenCalled());
    expect(await screen.findByText('b.pdf: b.pdf: no text')).toBeInTheDocument();
  });

  it('sends pasted text trimmed, and falls back to its own text for a failure without a message', async () => {
    const paste = vi.spyOn(templateSubmissionServiceV2, 'pasteText').mockRejectedValueOnce(new Error('')).mockResolvedValueOnce();
    const { onAdded } = show();
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'Paste text' }));
    const box = screen.getByRole('textbox', { name: 'Sample report' });
    expect(box).toHaveAttribute('placeholder', PASTE_PLACEHOLDER);
    expect(addButton()).toBeDisabled();
    fireEvent.change(box, { target: { value: '   \n ' } });
    expect(addButton()).toBeDisabled();
    fireEvent.change(box, { target: { value: '  FINDINGS\nNormal.  ' } });
    fireEvent.click(addButton());
    expect(await screen.findByText("Couldn't save your templates. Please try again.")).toBeInTheDocument();
    expect(box).toHaveValue('  FINDINGS\nNormal.  ');
    fireEvent.click(addButton());
    await waitFor(() => expect(onAdded).toHaveBeenCalled());
    expect(paste).toHaveBeenLastCalledWith('FINDINGS\nNormal.');
  });

  it.each([
    ['Cancel', () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['the close button', () => fireEvent.click(screen.getByRole('button', { name: 'Close' }))],
    ['Escape', () => fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' })],
  ])('closes by %s', (_name, act) => {
    const { onClose } = show();
    act();
    expect(onClose).toHaveBeenCalled();
  });
});
