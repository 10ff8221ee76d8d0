import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NotificationProvider } from '../../../core/app/NotificationProvider';
import { NetworkError } from '../../../core/api';
import { setHost } from '../../../core/host';
import { installMockShell, type MockShell } from '../../../core/host/mockHost';
import { physicianService } from '../../../services/physicians';
import { defaultTemplateDocument, studyService, templateService, type TemplateWithDocument } from '../../../services/templates';
import { TemplateDrawer, type DrawerTarget } from './TemplateDrawer';

let shell: MockShell;

const LOADED: TemplateWithDocument = {
  id: 31,
  user_id: 'u1',
  name: 'CT Head',
  study_fk: 2,
  referring_physician_fk: null,
  structure: [
    { id: 'reportHeader', type: 'section', children: [{ type: 'reportTitle', children: [{ text: 'CT Head' }] }, { type: 'reportSubTitle', children: [{ text: '' }] }] },
    { id: 'findings', type: 'section', children: [{ type: 'sectionTitle', children: [{ text: 'Findings' }] }, { type: 'p', children: [{ text: '' }] }] },
  ],
  description: 'Plain head CT',
  protocol: '5 mm axial',
  is_default: false,
  is_system_template: false,
  is_active: true,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
};

function show(target: DrawerTarget) {
  const onClose = vi.fn();
  const onSaved = vi.fn();
  render(
    <NotificationProvider>
      <TemplateDrawer open target={target} onClose={onClose} onSaved={onSaved} />
    </NotificationProvider>,
  );
  return { onClose, onSaved };
}

const save = () => fireEvent.click(screen.getByRole('button', { name: 'Save Template' }));
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label, { exact: false }), { target: { value } });

async function chooseStudy(label: string) {
  fireEvent.click(await screen.findByRole('button', { name: /^Study/ }));
  fireEvent.click(await screen.findByRole('option', { name: label }));
}

beforeEach(() => {
  shell = installMockShell(() => null);
  setHost(null);
  vi.spyOn(studyService, 'getStudies').mockResolvedValue([
    { id: 2, study_name: 'Brain Plain', modality: 'CT' },
    { id: 3, study_name: 'Knee', modality: 'MRI' },
  ]);
  vi.spyOn(physicianService, 'getAllPhysicians').mockResolvedValue([]);
});

afterEach(() => {
  shell.uninstall();
  setHost(null);
});

// Drawing the editor and pickers is slow on a busy machine; these tests walk a whole form.
describe('creating a template', { timeout: 20_000 }, () => {
  it('checks name, study and description in that order, then creates and announces it', async () => {
    const create = vi.spyOn(templateService, 'createTemplate').mockResolvedValue(LOADED);
    const { onSaved } = show({ mode: 'create' });
    expect(screen.getByRole('dialog', { name: 'Create New Template' })).toBeInTheDocument();
    expect(screen.queryByText('Template ID')).toBeNull();

    save();
    expect(await screen.findByText('Please enter template name')).toBeInTheDocument();
    type('Template Name', '  CT Brain Plain ');
    save();
    expect(await screen.findByText('Please select a study')).toBeInTheDocument();
    await chooseStudy('CT Brain Plain');
    save();
    expect(await screen.findByText('Please enter description')).toBeInTheDocument();
    expect(create).not.toHaveBeenCalled();

    type('Description', ' Non-contrast ');
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(create).toHaveBeenCalledWith({
      name: 'CT Brain Plain',
      study_fk: 2,
      description: 'Non-contrast',
      protocol: null,
      structure: defaultTemplateDocument(),
      referring_physician_fk: null,
    });
    await waitFor(() => expect(shell.calls.map((c) => c.args.event)).toContain('templates-updated'));
  });

  it('keeps what was typed when saving fails and shows the reason', async () => {
    vi.spyOn(templateService, 'createTemplate').mockRejectedValue(new NetworkError('A template with this name exists', { status: 409 }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { onSaved } = show({ mode: 'create' });
    type('Template Name', 'CT Brain');
    await chooseStudy('MRI Knee');
    type('Description', 'Head');
    type('Protocol', 'Axial');
    save();
    expect(await screen.findByText('A template with this name exists')).toBeInTheDocument();
    expect(onSaved).not.toHaveBeenCalled();
    expect(screen.getByLabelText('Template Name', { exact: false })).toHaveValue('CT Brain');
    expect(screen.getByLabelText('Protocol', { exact: false })).toHaveValue('Axial');
    expect(screen.getByRole('button', { name: /^Study/ })).toHaveTextContent('MRI Knee');
    expect(screen.getByRole('button', { name: 'Save Template' })).toBeEnabled();
    expect(shell.calls.map((c) => c.args.event)).not.toContain('templates-updated');
  });
});

describe('editing and previewing', { timeout: 20_000 }, () => {
  it('loads the template, shows its id and sends the changes as an update', async () => {
    const load = vi.spyOn(templateService, 'getTemplate').mockResolvedValue(LOADED);
    const update = vi.spyOn(templateService, 'updateTemplate').mockResolvedValue(LOADED);
    const { onSaved } = show({ mode: 'edit', id: 31 });
    expect(screen.getByText('Loading template...')).toBeInTheDocument();
    expect(await screen.findByLabelText('Template ID')).toHaveValue('31');
    expect(load).toHaveBeenCalledWith(31);
    expect(screen.getByLabelText('Description', { exact: false })).toHaveValue('Plain head CT');
    await waitFor(() => expect(screen.getByRole('button', { name: /^Study/ })).toHaveTextContent('CT Brain Plain'));
    expect(screen.getByText('Findings')).toBeInTheDocument();

    type('Protocol', '');
    save();
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(update).toHaveBeenCalledWith(31, expect.objectContaining({ name: 'CT Head', protocol: null, study_fk: 2, structure: LOADED.structure }));
  });

  it('shows a system template read-only with only "Close"', async () => {
    vi.spyOn(templateService, 'getTemplate').mockResolvedValue({ ...LOADED, is_system_template: true });
    const { onClose } = show({ mode: 'preview', id: 31 });
    const drawer = await screen.findByRole('dialog', { name: 'Preview Template' });
    await within(drawer).findByDisplayValue('CT Head');
    expect(within(drawer).queryByRole('button', { name: 'Save Template' })).toBeNull();
    expect(within(drawer).queryByRole('toolbar')).toBeNull();
    expect(screen.getByLabelText('Template Name', { exact: false })).toHaveAttribute('readonly');
    expect(document.getElementById('template-content')).toHaveAttribute('contenteditable', 'false');
    // The header's close icon and the footer's "Close" both close; the footer's is the last.
    const closers = within(drawer).getAllByRole('button', { name: 'Close' });
    expect(closers.map((b) => b.textContent)).toContain('Close');
    fireEvent.click(closers[closers.length - 1]);
    expect(onClose).toHaveBeenCalled();
  });

  it.each([
    ['the backend detail', Object.assign(new Error('Bad'), { detail: 'Template not found' }), 'Template not found'],
    ['the fallback', new Error(''), 'Failed to load template'],
  ])('reports a failed load with %s and closes', async (_name, error, text) => {
    vi.spyOn(templateService, 'getTemplate').mockRejectedValue(error);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { onClose } = show({ mode: 'edit', id: 31 });
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(onClose).toHaveBeenCalled();
  });
});
