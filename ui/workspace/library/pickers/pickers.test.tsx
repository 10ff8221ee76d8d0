import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { PhysicianListItem, Study } from '../../../core/records/types';
import { physicianService } from '../../../services/physicians';
import { studyService } from '../../../services/templates';
import { PhysicianPicker, filterPhysicians } from './PhysicianPicker';
import { StudyPicker, filterStudies } from './StudyPicker';

const STUDIES: Study[] = [
  { id: 1, study_name: 'Brain Plain', modality: 'CT' },
  { id: 2, study_name: 'Knee', modality: 'MRI' },
  { id: 3, study_name: 'Thyroid Scan', modality: 'PET' },
];

const PHYSICIANS: PhysicianListItem[] = [
  { id: 7, name: 'Dr. Jane Doe', sub_specialty: 'Neurology', study_note_count: 0, updated_at: '2026-01-01T00:00:00Z' },
  { id: 8, name: 'Dr. Ravi Rao', sub_specialty: null, study_note_count: 1, updated_at: '2026-01-01T00:00:00Z' },
];

describe('filterStudies', () => {
  it.each([
    ['study name', 'knee', [2]],
    ['modality', 'ct', [1]],
    ['modality and name together', 'ct brain', [1]],
    ['a modality outside the usual five', 'pet', [3]],
    ['a blank term', '   ', [1, 2, 3]],
    ['nothing', 'xyz', []],
  ])('matches by %s', (_name, term, ids) => {
    expect(filterStudies(STUDIES, term).map((s) => s.id)).toEqual(ids);
  });
});

describe('filterPhysicians', () => {
  it.each([
    ['name', 'jane', [7]],
    ['sub-specialty', 'NEURO', [7]],
    ['a physician without a sub-specialty', 'rao', [8]],
  ])('matches by %s', (_name, term, ids) => {
    expect(filterPhysicians(PHYSICIANS, term).map((p) => p.id)).toEqual(ids);
  });
});

describe('StudyPicker', () => {
  it('shows the chosen study as modality and name, searches and picks another', async () => {
    vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
    const onChange = vi.fn();
    render(<StudyPicker value={1} onChange={onChange} />);
    const trigger = await screen.findByRole('button', { name: 'CT Brain Plain' });
    fireEvent.click(trigger);
    fireEvent.change(screen.getByPlaceholderText('Search by name or modality...'), { target: { value: 'mri' } });
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['MRI Knee']);
    fireEvent.click(screen.getByRole('option', { name: 'MRI Knee' }));
    expect(onChange).toHaveBeenCalledWith(2);
  });

  it('clears the choice and says when nothing matches', async () => {
    vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
    const onChange = vi.fn();
    render(<StudyPicker value={2} onChange={onChange} />);
    const trigger = await screen.findByRole('button', { name: 'MRI Knee' });
    fireEvent.click(screen.getByRole('button', { name: 'Clear study' }));
    expect(onChange).toHaveBeenCalledWith(null);
    fireEvent.click(trigger);
    fireEvent.change(screen.getByPlaceholderText('Search by name or modality...'), { target: { value: 'zzz' } });
    expect(screen.getByText('No studies match your search')).toBeInTheDocument();
  });

  it('logs a failed load and offers no studies', async () => {
    vi.spyOn(studyService, 'getStudies').mockRejectedValue(new Error('down'));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<StudyPicker value={null} onChange={vi.fn()} />);
    await waitFor(() => expect(log).toHaveBeenCalledWith('Failed to fetch studies:', expect.any(Error)));
    fireEvent.click(screen.getByRole('button', { name: 'Search and select a study...' }));
    expect(screen.getByText('No studies available')).toBeInTheDocument();
  });
});

describe('PhysicianPicker', () => {
  it('lists name with sub-specialty and reports the choice', async () => {
    let resolve!: (list: PhysicianListItem[]) => void;
    vi.spyOn(physicianService, 'getAllPhysicians').mockReturnValue(new Promise((r) => (resolve = r)));
    const onChange = vi.fn();
    render(<PhysicianPicker value={null} onChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'Select a referring physician...' }));
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    await act(async () => resolve(PHYSICIANS));
    expect(screen.getByRole('option', { name: /Dr. Jane Doe/ })).toHaveTextContent('Neurology');
    fireEvent.click(screen.getByRole('option', { name: /Dr. Ravi Rao/ }));
    expect(onChange).toHaveBeenCalledWith(8);
  });
});
