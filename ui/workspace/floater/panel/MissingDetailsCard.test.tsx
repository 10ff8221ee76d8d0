import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { MissingDetailsCard, type MissingDetailsCardProps } from './MissingDetailsCard';

function renderCard(props: Partial<MissingDetailsCardProps> = {}) {
  const onProceed = vi.fn();
  const onCancel = vi.fn();
  const all: MissingDetailsCardProps = { missingFields: ['gender'], studyName: 'CT Brain Plain', gender: null, onProceed, onCancel, ...props };
  const view = render(<MissingDetailsCard {...all} />);
  return { ...view, onProceed, onCancel, props: all };
}

describe('MissingDetailsCard', () => {
  it('asks for the missing details', () => {
    renderCard();
    expect(screen.getByRole('heading', { name: 'Missing Patient Details' })).toBeInTheDocument();
    expect(screen.getByText('Please provide the following to continue report generation')).toBeInTheDocument();
    expect(screen.getByPlaceholderText('e.g. CT Brain Plain')).toHaveValue('CT Brain Plain');
  });

  it.each([
    ['MALE', 'Male'],
    ['female', 'Female'],
    [' Other ', 'Other'],
  ])('pre-selects the noted gender %j', (gender, label) => {
    renderCard({ gender });
    expect(screen.getByRole('button', { name: label })).toHaveAttribute('aria-pressed', 'true');
  });

  it.each([['*'], [null], ['unknown']])('selects no gender for %j', (gender) => {
    renderCard({ gender });
    for (const label of ['Male', 'Female', 'Other']) expect(screen.getByRole('button', { name: label })).toHaveAttribute('aria-pressed', 'false');
  });

  it('gives the trimmed study name and the chosen gender in lower case', async () => {
    const user = userEvent.setup();
    const { onProceed } = renderCard({ studyName: null, missingFields: ['study_name', 'gender'] });
    const field = screen.getByPlaceholderText('e.g. CT Brain Plain');
    expect(field).toHaveFocus();
    await user.type(field, '  MRI Knee  ');
    await user.click(screen.getByRole('button', { name: 'Female' }));
    await user.click(screen.getByRole('button', { name: 'Proceed to Report' }));
    expect(onProceed).toHaveBeenCalledWith('MRI Knee', 'female');
  });

  it('proceeds with an empty gender when none is chosen', async () => {
    const user = userEvent.setup();
    const { onProceed } = renderCard({ gender: '*' });
    await user.click(screen.getByRole('button', { name: 'Proceed to Report' }));
    expect(onProceed).toHaveBeenCalledWith('CT Brain Plain', '');
  });

  it('takes a study name noted later unless the study name is what is missing', () => {
    const { rerender, props } = renderCard({ studyName: null, missingFields: ['gender'] });
    rerender(<MissingDetailsCard {...props} studyName="CT Chest" />);
    expect(screen.getByPlaceholderText('e.g. CT Brain Plain')).toHaveValue('CT Chest');

    rerender(<MissingDetailsCard {...props} missingFields={['study_name']} studyName="CT Abdomen" />);
    expect(screen.getByPlaceholderText('e.g. CT Brain Plain')).toHaveValue('CT Chest');
  });

  it('cancels', async () => {
    const user = userEvent.setup();
    const { onCancel, onProceed } = renderCard();
    await user.click(screen.getByRole('button', { name: 'Cancel Study' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onProceed).not.toHaveBeenCalled();
  });
});
