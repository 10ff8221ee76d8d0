import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DialogProvider } from '../../core/app/DialogProvider';
import { NotificationProvider } from '../../core/app/NotificationProvider';
import { useAppStore } from '../../core/app/useAppStore';
import { templateService } from '../../services/templates';
import { LibraryPage } from './LibraryPage';

function show(section: string) {
  render(
    <NotificationProvider>
      <DialogProvider>
        <LibraryPage section={section} />
      </DialogProvider>
    </NotificationProvider>,
  );
}

beforeEach(() => {
  localStorage.setItem('firebase_id_token', 'token');
  vi.spyOn(templateService, 'getPaginatedTemplates').mockResolvedValue({ items: [], total: 0, page: 1, page_size: 12, total_pages: 0 });
  useAppStore.setState({ currentSection: 'library_templates' });
});

describe('the library page', () => {
  it('shows its heading and the template library on the templates section', async () => {
    show('library_templates');
    expect(screen.getByRole('heading', { name: 'Clinical Resources' })).toBeInTheDocument();
    expect(screen.getByText('Templates, macros, and physician preferences for streamlined reporting.')).toBeInTheDocument();
    expect(screen.getByRole('tab', { name: 'Report Templates' })).toHaveAttribute('aria-selected', 'true');
    expect(await screen.findByRole('heading', { name: 'Report Templates' })).toBeInTheDocument();
  });

  it.each([
    ['Smart Macros', 'library_macros'],
    ['Referring Physicians', 'library_physicians'],
  ])('sets the section when "%s" is chosen', (label, section) => {
    show('library_templates');
    fireEvent.mouseDown(screen.getByRole('tab', { name: label }));
    expect(useAppStore.getState().currentSection).toBe(section);
  });

  it('does not draw the template library on another section', () => {
    show('library_macros');
    expect(screen.getByRole('tab', { name: 'Smart Macros' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.queryByRole('heading', { name: 'Report Templates' })).toBeNull();
  });
});
