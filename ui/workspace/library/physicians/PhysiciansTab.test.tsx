import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { Physician, PhysicianListItem, Study } from '../../../core/records/types';
import { initialPhysiciansData, physicianService, usePhysiciansStore, type PhysiciansPageResult } from '../../../services/physicians';
import { studyService } from '../../../services/templates';
import { showWithProviders } from '../macros/showWithProviders';
import { PhysiciansTab } from './PhysiciansTab';

const STUDIES: Study[] = [
  { id: 1, study_name: 'Chest PA', modality: 'XRAY' },
  { id: 2, study_name: 'Brain Plain', modality: 'CT' },
];

const JANE: PhysicianListItem = { id: 7, name: 'Dr. Jane Doe', sub_specialty: 'Neurology', study_note_count: 1, updated_at: '2026-01-02T00:00:00Z' };
const RAVI: PhysicianListItem = { id: 8, name: 'Dr. Ravi Rao', sub_specialty: 'Oncology', study_note_count: 2, updated_at: '2026-01-01T00:00:00Z' };

function pageOf(physicians: PhysicianListItem[], total = physicians.length, page = 1): PhysiciansPageResult {
  const totalPages = Math.ceil(total / 12);
  return { physicians, pagination: { page, page_size: 12, total, total_pages: totalPages, has_next: page < totalPages, has_prev: page > 1 } };
}

const janeDetail: Physician = {
  id: 7,
  name: 'Dr. Jane Doe',
  sub_specialty: 'Neurology',
  general_notes: 'Prefers short impressions.',
  study_notes: [{ study_fk: 2, note: 'Mention the ventricles.' }],
  updated_at: '2026-01-02T00:00:00Z',
};

let list: MockInstance<typeof physicianService.listPhysicians>;

beforeEach(() => {
  usePhysiciansStore.setState(initialPhysiciansData());
  list = vi.spyOn(physicianService, 'listPhysicians').mockResolvedValue(pageOf([JANE, RAVI]));
  vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

const show = () => showWithProviders(<PhysiciansTab />);
const drawer = () => screen.getByRole('dialog');
const type = (label: RegExp | string, value: string) => fireEvent.change(within(drawer()).getByLabelText(label), { target: { value } });

async function pickStudy(row: HTMLElement, name: string) {
  fireEvent.click(within(row).getByRole('button', { name: /Study Type|Select\.\.\./ }));
  fireEvent.click(await screen.findByRole('option', { name }));
}

describe('the physician list', () => {
  it('shows the active physicians of the page with their study-note counts', async () => {
    show();
    const jane = await screen.findByRole('button', { name: 'Dr. Jane Doe' });
    expect(list).toHaveBeenCalledWith({ page: 1, page_size: 12, is_active: true });
    expect(within(jane).getByText('Neurology')).toBeInTheDocument();
    expect(within(jane).getByText('1 study note')).toBeInTheDocument();
    expect(within(screen.getByRole('button', { name: 'Dr. Ravi Rao' })).getByText('2 study notes')).toBeInTheDocument();
    expect(screen.getByText('2 of 2 physicians')).toBeInTheDocument();
  });

  it('filters the current page at once by name or sub-specialty', async () => {
    show();
    await screen.findByText('Dr. Jane Doe');
    const box = screen.getByRole('searchbox', { name: 'Search physicians' });
    fireEvent.change(box, { target: { value: 'ONCO' } });
    expect(screen.queryByText('Dr. Jane Doe')).not.toBeInTheDocument();
    expect(screen.getByText('Dr. Ravi Rao')).toBeInTheDocument();
    expect(screen.getByText('1 of 2 physicians')).toBeInTheDocument();
    fireEvent.change(box, { target: { value: 'cardio' } });
    expect(screen.getByText('No physicians match "cardio"')).toBeInTheDocument();
    expect(list).toHaveBeenCalledTimes(1);
  });

  it('pages with the pager', async () => {
    list.mockImplementation(async (options) => pageOf([{ ...JANE, id: options?.page ?? 1, name: `Doctor ${options?.page}` }], 25, options?.page));
    show();
    expect(await screen.findByText('Page 1 of 3 (25 total)')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    expect(await screen.findByText('Doctor 3')).toBeInTheDocument();
  });

  it.each([
    ['an empty list', () => list.mockResolvedValue(pageOf([])), 'No referring physicians'],
    ['a failed load', () => list.mockRejectedValue(new Error('Service unavailable')), 'Error Loading Physicians'],
  ])('shows %s', async (_name, arrange, text) => {
    arrange();
    show();
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('deletes after the question, for real', async () => {
    const remove = vi.spyOn(physicianService, 'deletePhysician').mockResolvedValue();
    show();
    fireEvent.click(within(await screen.findByRole('button', { name: 'Dr. Ravi Rao' })).getByRole('button', { name: 'Delete physician' }));
    const question = await screen.findByRole('alertdialog');
    expect(question).toHaveTextContent('Delete Physician');
    expect(question).toHaveTextContent('Are you sure you want to delete "Dr. Ravi Rao"? This action cannot be undone.');
    list.mockResolvedValue(pageOf([JANE]));
    fireEvent.click(within(question).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('Physician deleted successfully')).toBeInTheDocument();
    expect(remove).toHaveBeenCalledWith(8);
    await waitFor(() => expect(screen.queryByText('Dr. Ravi Rao')).not.toBeInTheDocument());
  });

  it('says why a deletion failed', async () => {
    vi.spyOn(physicianService, 'deletePhysician').mockRejectedValue(new Error(''));
    show();
    fireEvent.click(within(await screen.findByRole('button', { name: 'Dr. Ravi Rao' })).getByRole('button', { name: 'Delete physician' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('Failed to delete physician')).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('Failed to delete physician:', expect.any(Error));
    expect(screen.getByText('Dr. Ravi Rao')).toBeInTheDocument();
  });
});

describe('the physician drawer', () => {
  it('creates a physician without study notes as null, blank optional texts as null', async () => {
    const create = vi.spyOn(physicianService, 'createPhysician').mockResolvedValue(janeDetail);
    show();
    await screen.findByText('Dr. Jane Doe');
    fireEvent.click(screen.getAllByRole('button', { name: 'Add Physician' })[0]);
    expect(within(drawer()).getByText('Add Referring Physician')).toBeInTheDocument();
    type(/Physician Name/, '  Dr. Ada Obi ');
    type('Sub-specialty', '   ');
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Physician' }));
    await waitFor(() => expect(create).toHaveBeenCalledWith({ name: 'Dr. Ada Obi', sub_specialty: null, general_notes: null, study_notes: null }));
    expect(await screen.findByText('Physician created successfully')).toBeInTheDocument();
    expect(list).toHaveBeenCalledTimes(2);
  });

  it('drops rows without a study or with a blank note', async () => {
    const create = vi.spyOn(physicianService, 'createPhysician').mockResolvedValue(janeDetail);
    show();
    await screen.findByText('Dr. Jane Doe');
    fireEvent.click(screen.getAllByRole('button', { name: 'Add Physician' })[0]);
    type(/Physician Name/, 'Dr. Ada Obi');
    const add = within(drawer()).getByRole('button', { name: 'Add Study Note' });
    fireEvent.click(add);
    fireEvent.click(add);
    fireEvent.click(add);
    const rows = () => within(drawer()).getAllByRole('group', { name: /Study note/ });
    // A study with a blank note, a note without a study, and one complete row.
    await pickStudy(rows()[0], 'XRAY Chest PA');
    fireEvent.change(within(rows()[0]).getByLabelText('Note'), { target: { value: '   ' } });
    fireEvent.change(within(rows()[1]).getByLabelText('Note'), { target: { value: 'No study here' } });
    await pickStudy(rows()[2], 'CT Brain Plain');
    fireEvent.change(within(rows()[2]).getByLabelText('Note'), { target: { value: ' Mention the ventricles. ' } });
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Physician' }));
    await waitFor(() =>
      expect(create).toHaveBeenCalledWith(expect.objectContaining({ study_notes: [{ study_fk: 2, note: 'Mention the ventricles.' }] })),
    );
  });

  it('asks for the name and sends nothing without it', async () => {
    const create = vi.spyOn(physicianService, 'createPhysician');
    show();
    await screen.findByText('Dr. Jane Doe');
    fireEvent.click(screen.getAllByRole('button', { name: 'Add Physician' })[0]);
    type(/Physician Name/, '   ');
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Physician' }));
    expect(await within(drawer()).findByText('Physician name is required')).toBeInTheDocument();
    expect(create).not.toHaveBeenCalled();
  });

  it('edits a loaded physician; removing the last note sends an empty list', async () => {
    vi.spyOn(physicianService, 'getPhysicianById').mockResolvedValue(janeDetail);
    const update = vi.spyOn(physicianService, 'updatePhysician').mockResolvedValue(janeDetail);
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Dr. Jane Doe' }));
    expect(await within(await screen.findByRole('dialog')).findByText('Edit Referring Physician')).toBeInTheDocument();
    expect(within(drawer()).getByLabelText('General Notes')).toHaveValue('Prefers short impressions.');
    expect(within(drawer()).getByLabelText('Note')).toHaveValue('Mention the ventricles.');
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Remove study note' }));
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Physician' }));
    await waitFor(() =>
      expect(update).toHaveBeenCalledWith(7, {
        name: 'Dr. Jane Doe',
        sub_specialty: 'Neurology',
        general_notes: 'Prefers short impressions.',
        study_notes: [],
      }),
    );
    expect(await screen.findByText('Physician updated successfully')).toBeInTheDocument();
  });

  it('keeps what was typed when the update fails', async () => {
    vi.spyOn(physicianService, 'getPhysicianById').mockResolvedValue(janeDetail);
    vi.spyOn(physicianService, 'updatePhysician').mockRejectedValue(new Error(''));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Dr. Jane Doe' }));
    await within(await screen.findByRole('dialog')).findByText('Edit Referring Physician');
    type('General Notes', 'Call before contrast studies.');
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Physician' }));
    expect(await screen.findByText('Failed to update physician')).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('Failed to save physician:', expect.any(Error));
    expect(within(drawer()).getByLabelText('General Notes')).toHaveValue('Call before contrast studies.');
  });

  it('opens no drawer when the physician cannot be loaded', async () => {
    vi.spyOn(physicianService, 'getPhysicianById').mockRejectedValue(new Error('Physician 7 not found'));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Dr. Jane Doe' }));
    expect(await screen.findByText('Physician 7 not found')).toBeInTheDocument();
    expect(screen.queryByText('Edit Referring Physician')).not.toBeInTheDocument();
  });
});
