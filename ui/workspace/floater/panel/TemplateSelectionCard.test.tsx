import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { TemplateListItem } from '../../../core/records/types';
import { TemplateSelectionCard, type TemplateSelectionCardProps } from './TemplateSelectionCard';

function item(id: number, name: string, modality: string | null = null, study_name: string | null = null): TemplateListItem {
  return { id, name, study_fk: 1, study_name, modality, is_default: false, is_system_template: false, created_at: '' };
}

const LIBRARY = [item(5, 'CT Brain Plain', 'CT'), item(6, 'MR Knee', 'MR', 'Knee MRI'), item(7, 'US Abdomen', 'US')];
const SUGGESTIONS = [
  { id: 1, name: 'CT Head A' },
  { id: 2, name: 'CT Head B' },
  { id: 3, name: 'CT Head C' },
  { id: 4, name: 'CT Head D' },
];

function renderCard(props: Partial<TemplateSelectionCardProps> = {}) {
  const onChoose = vi.fn();
  const onCancel = vi.fn();
  render(
    <TemplateSelectionCard
      filteredTemplates={SUGGESTIONS}
      studyName="CT Head"
      message=""
      selectorConfidence={0.9}
      onChoose={onChoose}
      onCancel={onCancel}
      loadTemplates={async () => LIBRARY}
      {...props}
    />,
  );
  return { onChoose, onCancel };
}

const column = (name: string) => within(screen.getByRole('group', { name }));

describe('TemplateSelectionCard', () => {
  it('explains the question with the pipeline message or the default text', async () => {
    renderCard({ message: 'Pick a template for this study.' });
    expect(screen.getByText('Pick a template for this study.')).toBeInTheDocument();
    await screen.findByText('CT Brain Plain');
  });

  it('names the study when the pipeline gives no message', async () => {
    renderCard();
    expect(screen.getByText('No exact match found in your library for this study type (CT Head).')).toBeInTheDocument();
    await screen.findByText('CT Brain Plain');
  });

  it.each([
    [0.9, ['90% MATCH', '77% MATCH', '64% MATCH', '51% MATCH']],
    [0.5, ['50% MATCH', '50% MATCH', '50% MATCH', '50% MATCH']],
  ])('shows the match figures at confidence %d', async (confidence, figures) => {
    renderCard({ selectorConfidence: confidence });
    expect(column('SUGGESTED TEMPLATES').getAllByText(/% MATCH$/).map((el) => el.textContent)).toEqual(figures);
    await screen.findByText('CT Brain Plain');
  });

  it('gives the id and name of a chosen suggestion', async () => {
    const user = userEvent.setup();
    const { onChoose } = renderCard();
    await user.click(screen.getByRole('button', { name: /CT Head C/ }));
    expect(onChoose).toHaveBeenCalledWith(3, 'CT Head C');
  });

  it('says when there are no suggestions', async () => {
    renderCard({ filteredTemplates: [] });
    expect(screen.getByText('No suggested templates available')).toBeInTheDocument();
    await screen.findByText('CT Brain Plain');
  });

  it('lists every template once loaded, and searches names, study names and modalities', async () => {
    const user = userEvent.setup();
    const { onChoose } = renderCard();
    const manual = column('MANUAL SELECTION');
    expect(manual.getByText('Loading...')).toBeInTheDocument();
    expect(await manual.findByText('US Abdomen')).toBeInTheDocument();
    expect(manual.getAllByRole('button')).toHaveLength(3);

    await user.type(manual.getByPlaceholderText('Search all templates...'), 'knee mri');
    expect(manual.getAllByRole('button').map((b) => b.textContent)).toEqual(['MR KneeMR']);
    await user.click(manual.getByRole('button', { name: /MR Knee/ }));
    expect(onChoose).toHaveBeenCalledWith(6, 'MR Knee');

    await user.clear(manual.getByPlaceholderText('Search all templates...'));
    await user.type(manual.getByPlaceholderText('Search all templates...'), 'pet');
    expect(manual.getByText('No templates found')).toBeInTheDocument();
  });

  it.each([
    ['an empty library', async () => []],
    ['a failed load', async () => Promise.reject(new Error('offline'))],
  ])('shows "No templates available" for %s', async (_name, loadTemplates) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderCard({ loadTemplates: loadTemplates as () => Promise<TemplateListItem[]> });
    expect(await column('MANUAL SELECTION').findByText('No templates available')).toBeInTheDocument();
  });

  it.each([
    ['Generate Template', -1],
    ['Skip and Open Blank', 0],
  ])('"%s" chooses %i', async (label, id) => {
    const user = userEvent.setup();
    const { onChoose } = renderCard();
    await user.click(screen.getByRole('button', { name: label }));
    expect(onChoose).toHaveBeenCalledWith(id, '');
  });

  it('cancels', async () => {
    const user = userEvent.setup();
    const { onCancel, onChoose } = renderCard();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onChoose).not.toHaveBeenCalled();
  });

  it('loads the list once, however often it is drawn again', async () => {
    const loadTemplates = vi.fn(async () => LIBRARY);
    const props = { filteredTemplates: SUGGESTIONS, studyName: 'CT', message: '', selectorConfidence: 0.5, onChoose: () => {}, onCancel: () => {} };
    const { rerender } = render(<TemplateSelectionCard {...props} loadTemplates={loadTemplates} />);
    await screen.findByText('US Abdomen');
    rerender(<TemplateSelectionCard {...props} loadTemplates={() => loadTemplates()} />);
    expect(loadTemplates).toHaveBeenCalledTimes(1);
  });
});
