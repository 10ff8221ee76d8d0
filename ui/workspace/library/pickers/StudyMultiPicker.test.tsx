import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { Study } from '../../../core/records/types';
import { studyService } from '../../../services/templates';
import { StudyMultiPicker } from './StudyMultiPicker';

const STUDIES: Study[] = [
  { id: 1, study_name: 'Brain Plain', modality: 'CT' },
  { id: 2, study_name: 'Chest PA', modality: 'XRAY' },
  { id: 3, study_name: 'Thyroid Uptake', modality: 'PET' },
  { id: 4, study_name: 'Knee', modality: 'MRI' },
];

function Harness({ initial = [] as number[], onChange = vi.fn() }) {
  const [value, setValue] = useState(initial);
  return (
    <StudyMultiPicker
      value={value}
      onChange={(ids) => {
        onChange(ids);
        setValue(ids);
      }}
    />
  );
}

const openList = () => fireEvent.click(screen.getByRole('button', { expanded: false }));

describe('StudyMultiPicker', () => {
  it('groups the studies under the modality headings in their order and leaves other modalities out', async () => {
    vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
    render(<Harness />);
    expect(await screen.findByText('Select studies...')).toBeInTheDocument();
    openList();
    await waitFor(() => expect(screen.queryByText('Loading studies...')).not.toBeInTheDocument());
    const groups = screen.getAllByRole('group');
    expect(groups.map((g) => g.getAttribute('aria-label'))).toEqual(['XRAY', 'CT', 'MRI']);
    expect(within(groups[1]).getAllByRole('option').map((o) => o.textContent)).toEqual(['Brain Plain']);
    expect(screen.queryByText('Thyroid Uptake')).not.toBeInTheDocument();
  });

  it('toggles studies into chips and removes them from the chip', async () => {
    vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    openList();
    fireEvent.click(await screen.findByRole('option', { name: 'Knee' }));
    fireEvent.click(screen.getByRole('option', { name: 'Chest PA' }));
    expect(onChange).toHaveBeenLastCalledWith([4, 2]);
    expect(screen.getByText('Knee (MRI)')).toBeInTheDocument();
    expect(screen.getByText('Chest PA (XRAY)')).toBeInTheDocument();
    expect(screen.getByRole('option', { name: 'Knee' })).toHaveAttribute('aria-selected', 'true');

    // A second click on a chosen study takes it away again.
    fireEvent.click(screen.getByRole('option', { name: 'Knee' }));
    expect(onChange).toHaveBeenLastCalledWith([2]);
    fireEvent.click(screen.getByRole('button', { name: 'Remove Chest PA' }));
    expect(onChange).toHaveBeenLastCalledWith([]);
    expect(screen.getByText('Select studies...')).toBeInTheDocument();
  });

  it('shows the chips of studies already chosen, even of a modality the list does not offer', async () => {
    vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
    render(<Harness initial={[3, 1]} />);
    expect(await screen.findByText('Thyroid Uptake (PET)')).toBeInTheDocument();
    expect(screen.getByText('Brain Plain (CT)')).toBeInTheDocument();
  });

  it('searches by name or modality and says when nothing matches', async () => {
    vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
    render(<Harness />);
    openList();
    await screen.findByRole('option', { name: 'Knee' });
    const search = screen.getByPlaceholderText('Search studies...');
    fireEvent.change(search, { target: { value: 'xray' } });
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Chest PA']);
    fireEvent.change(search, { target: { value: 'thyroid' } });
    expect(screen.getByText('No studies found')).toBeInTheDocument();
  });

  it('says it is loading, then logs a failed load and has no studies to offer', async () => {
    let fail!: (error: Error) => void;
    vi.spyOn(studyService, 'getStudies').mockReturnValue(new Promise((_, reject) => (fail = reject)));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<Harness />);
    openList();
    expect(screen.getByText('Loading studies...')).toBeInTheDocument();
    await act(async () => fail(new Error('down')));
    expect(log).toHaveBeenCalledWith('Failed to fetch studies:', expect.any(Error));
    expect(screen.getByText('No studies available')).toBeInTheDocument();
  });

  it('closes the list on a click outside it', async () => {
    vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
    render(<Harness />);
    openList();
    await screen.findByRole('listbox');
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('listbox')).not.toBeInTheDocument();
  });
});
