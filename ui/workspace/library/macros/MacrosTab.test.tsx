import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import type { Macro, MacroListItem, Study } from '../../../core/records/types';
import { initialMacrosData, macroService, useMacrosStore, type MacrosPageResult } from '../../../services/macros';
import { physicianService } from '../../../services/physicians';
import { studyService } from '../../../services/templates';
import { MacrosTab } from './MacrosTab';
import { showWithProviders } from './showWithProviders';

const STUDIES: Study[] = [
  { id: 1, study_name: 'Chest PA', modality: 'XRAY' },
  { id: 2, study_name: 'Brain Plain', modality: 'CT' },
];

const LONG = 'Patchy consolidation in the right lower lobe with air bronchograms, no pleural effusion seen.';

function item(id: number, pathology: string, updated: string, extra: Partial<MacroListItem> = {}): MacroListItem {
  return {
    id,
    pathology,
    standard_description: `${pathology} wording.`,
    is_active: true,
    study_count: 0,
    created_at: '2026-01-01T00:00:00Z',
    updated_at: updated,
    ...extra,
  };
}

function pageOf(macros: MacroListItem[], total = macros.length, page = 1): MacrosPageResult {
  const totalPages = Math.ceil(total / 12);
  return { macros, pagination: { page, page_size: 12, total, total_pages: totalPages, has_next: page < totalPages, has_prev: page > 1 } };
}

function detail(id: number, extra: Partial<Macro> = {}): Macro {
  return {
    id,
    user_id: 'user-123456789',
    pathology: 'Pneumonia',
    standard_description: 'Consolidation.',
    is_system_macro: false,
    referring_physician_fk: null,
    is_active: true,
    studies: [],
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

const OWN = [
  item(1, 'Old macro', '2026-01-01T00:00:00Z', { study_count: 1 }),
  item(2, 'Pneumonia', '2026-03-01T00:00:00Z', { standard_description: LONG, study_count: 3 }),
];

let listMacros: MockInstance<typeof macroService.listMacros>;

beforeEach(() => {
  useMacrosStore.setState(initialMacrosData());
  listMacros = vi.spyOn(macroService, 'listMacros').mockResolvedValue(pageOf(OWN));
  vi.spyOn(studyService, 'getStudies').mockResolvedValue(STUDIES);
  vi.spyOn(physicianService, 'getAllPhysicians').mockResolvedValue([]);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

const show = () => showWithProviders(<MacrosTab />);
const card = (name: string) => screen.getByRole('button', { name });
const drawer = () => screen.getByRole('dialog');

describe('the macro list', () => {
  it('shows the own active macros newest first, with the wording cut at 80 characters', async () => {
    show();
    await screen.findByText('Old macro');
    expect(listMacros).toHaveBeenCalledWith({ page: 1, page_size: 12, is_active: true });
    const names = screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent);
    expect(names).toEqual(['Pneumonia', 'Old macro']);
    expect(within(card('Pneumonia')).getByText(`${LONG.slice(0, 80)}...`)).toBeInTheDocument();
    expect(within(card('Pneumonia')).getByRole('button', { name: '3 studies' })).toBeInTheDocument();
    expect(within(card('Old macro')).getByRole('button', { name: '1 study' })).toBeInTheDocument();
    expect(within(card('Old macro')).getByText('ID: 1')).toBeInTheDocument();
    expect(screen.getByText('2 of 2 macros')).toBeInTheDocument();
    // One page needs no pager.
    expect(screen.queryByRole('navigation', { name: 'Pages' })).not.toBeInTheDocument();
  });

  it("links an own macro to its page without opening the drawer", async () => {
    show();
    fireEvent.click(within(await screen.findByRole('button', { name: 'Pneumonia' })).getByRole('button', { name: 'View details' }));
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent('/macros/2'));
    expect(screen.queryByText('Edit Macro')).not.toBeInTheDocument();
  });

  it('pages through the store with the pager', async () => {
    listMacros.mockImplementation(async (options) => pageOf([item(options?.page ?? 1, `Macro on page ${options?.page}`, '2026-01-01T00:00:00Z')], 30, options?.page));
    show();
    expect(await screen.findByText('Page 1 of 3 (30 total macros)')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(await screen.findByText('Macro on page 2')).toBeInTheDocument();
    expect(screen.getByText('Page 2 of 3 (30 total macros)')).toBeInTheDocument();
  });

  it.each([
    ['own', [], 'No active macros'],
    ['system', [], 'No system macros available'],
  ])('says when the %s tab has no macros', async (tab, macros, text) => {
    listMacros.mockResolvedValue(pageOf(macros));
    vi.spyOn(macroService, 'listSystemMacros').mockResolvedValue(pageOf(macros));
    show();
    if (tab === 'system') fireEvent.mouseDown(screen.getByRole('tab', { name: 'System Macros' }), { button: 0 });
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it('fetches the system macros when their tab is chosen and opens one read-only', async () => {
    const system = vi.spyOn(macroService, 'listSystemMacros').mockResolvedValue(pageOf([item(50, 'Fracture', '2026-01-05T00:00:00Z')]));
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(detail(50, { pathology: 'Fracture', is_system_macro: true }));
    show();
    await screen.findByText('Old macro');
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'System Macros' }), { button: 0 });
    await screen.findByText('Fracture');
    expect(system).toHaveBeenCalledWith({ page: 1, page_size: 12, is_active: true });
    // System macros can be neither created here nor deleted.
    expect(screen.queryByRole('button', { name: 'Create Macro' })).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Delete macro' })).not.toBeInTheDocument();

    fireEvent.click(card('Fracture'));
    expect(await within(drawer()).findByDisplayValue('Fracture')).toHaveAttribute('readonly');
    expect(within(drawer()).getByText('Preview Macro')).toBeInTheDocument();
    expect(within(drawer()).queryByRole('button', { name: 'Save Macro' })).not.toBeInTheDocument();
    expect(within(drawer()).getAllByRole('button', { name: 'Close' }).length).toBeGreaterThan(0);
  });

  it('shows a failed system list in the error box', async () => {
    vi.spyOn(macroService, 'listSystemMacros').mockRejectedValue(new Error(''));
    show();
    await screen.findByText('Old macro');
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'System Macros' }), { button: 0 });
    const box = await screen.findByRole('alert');
    expect(box).toHaveTextContent('Error Loading Macros');
    expect(box).toHaveTextContent('Failed to load system macros');
    expect(console.error).toHaveBeenCalledWith('Failed to fetch system macros:', expect.any(Error));
  });
});

describe('searching macros', () => {
  const ALL = [
    ...Array.from({ length: 13 }, (_, i) => item(100 + i, `Nodule ${i + 1}`, `2026-02-${String(i + 1).padStart(2, '0')}T00:00:00Z`)),
    item(200, 'Effusion', '2026-04-01T00:00:00Z', { standard_description: 'Small left pleural effusion.' }),
  ];

  it('searches every active macro of the tab after the pause and pages the hits here', async () => {
    const everything = vi.spyOn(macroService, 'listAllActiveMacros').mockResolvedValue(ALL);
    show();
    await screen.findByText('Old macro');
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search macros' }), { target: { value: 'nodule' } });
    expect(everything).not.toHaveBeenCalled();
    expect(await screen.findByText('13 results found')).toBeInTheDocument();
    expect(everything).toHaveBeenCalledWith(false);
    // Newest first: the 13th nodule was updated last and leads; it moves on to page 2 at 12 a page.
    expect(screen.getAllByRole('heading', { level: 3 })[0]).toHaveTextContent('Nodule 13');
    expect(screen.getByText('Page 1 of 2 (13 total macros)')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: '2' }));
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual(['Nodule 1']);
    expect(everything).toHaveBeenCalledTimes(1);
  });

  it('matches the wording as well and says when nothing matches', async () => {
    vi.spyOn(macroService, 'listAllActiveMacros').mockResolvedValue(ALL);
    show();
    await screen.findByText('Old macro');
    const box = screen.getByRole('searchbox', { name: 'Search macros' });
    fireEvent.change(box, { target: { value: 'PLEURAL' } });
    expect(await screen.findByText('1 result found')).toBeInTheDocument();
    expect(screen.getByText('Effusion')).toBeInTheDocument();
    fireEvent.change(box, { target: { value: 'femur' } });
    expect(await screen.findByText('No macros match "femur"')).toBeInTheDocument();
  });

  it('clears the search when the tab changes', async () => {
    vi.spyOn(macroService, 'listAllActiveMacros').mockResolvedValue(ALL);
    vi.spyOn(macroService, 'listSystemMacros').mockResolvedValue(pageOf([item(50, 'Fracture', '2026-01-05T00:00:00Z')]));
    show();
    await screen.findByText('Old macro');
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search macros' }), { target: { value: 'nodule' } });
    await screen.findByText('13 results found');
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'System Macros' }), { button: 0 });
    expect(await screen.findByText('Fracture')).toBeInTheDocument();
    expect(screen.getByRole('searchbox', { name: 'Search macros' })).toHaveValue('');
    expect(screen.getByText('1 of 1 macros')).toBeInTheDocument();
  });
});

describe('deleting a macro', () => {
  const confirmDelete = async (name: string) => {
    fireEvent.click(within(card(name)).getByRole('button', { name: 'Delete macro' }));
    const question = await screen.findByRole('alertdialog');
    expect(question).toHaveTextContent('Delete Macro');
    expect(question).toHaveTextContent(`Are you sure you want to delete "${name}"? This will hide it from the active macros list.`);
    fireEvent.click(within(question).getByRole('button', { name: 'Delete' }));
  };

  it('deactivates the macro, taking its card away at once', async () => {
    const answer = deferred<{ message: string; macro_id: number; is_active: boolean }>();
    const deactivate = vi.spyOn(macroService, 'deactivateMacro').mockReturnValue(answer.promise);
    show();
    await screen.findByText('Pneumonia');
    await confirmDelete('Pneumonia');
    // Gone before the server has answered.
    await waitFor(() => expect(screen.queryByText('Pneumonia')).not.toBeInTheDocument());
    expect(deactivate).toHaveBeenCalledWith(2);
    expect(screen.getByText('1 of 1 macros')).toBeInTheDocument();
    listMacros.mockResolvedValue(pageOf([OWN[0]]));
    await act(async () => answer.resolve({ message: 'ok', macro_id: 2, is_active: false }));
    expect(await screen.findByText('Macro deleted successfully')).toBeInTheDocument();
    expect(screen.queryByText('Pneumonia')).not.toBeInTheDocument();
  });

  it('puts the card back and says why when the server refuses', async () => {
    const answer = deferred<never>();
    vi.spyOn(macroService, 'deactivateMacro').mockReturnValue(answer.promise);
    show();
    await screen.findByText('Pneumonia');
    await confirmDelete('Pneumonia');
    await waitFor(() => expect(screen.queryByText('Pneumonia')).not.toBeInTheDocument());
    await act(async () => answer.reject(new Error('Macro 2 not found')));
    expect(await screen.findByText('Macro 2 not found')).toBeInTheDocument();
    expect(screen.getByText('Pneumonia')).toBeInTheDocument();
    expect(screen.getByText('2 of 2 macros')).toBeInTheDocument();
  });

  it('does nothing when the question is cancelled', async () => {
    const deactivate = vi.spyOn(macroService, 'deactivateMacro');
    show();
    await screen.findByText('Pneumonia');
    fireEvent.click(within(card('Pneumonia')).getByRole('button', { name: 'Delete macro' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument());
    expect(deactivate).not.toHaveBeenCalled();
    expect(screen.getByText('Pneumonia')).toBeInTheDocument();
  });
});

describe('the macro drawer', () => {
  const type = (label: RegExp, value: string) => fireEvent.change(within(drawer()).getByLabelText(label), { target: { value } });

  it('creates a macro without studies as study_ids null, with trimmed texts', async () => {
    const create = vi.spyOn(macroService, 'createMacro').mockResolvedValue(detail(9));
    show();
    await screen.findByText('Pneumonia');
    fireEvent.click(screen.getByRole('button', { name: 'Create Macro' }));
    expect(within(drawer()).getByText('Create New Macro')).toBeInTheDocument();
    expect(within(drawer()).queryByText('Macro ID')).not.toBeInTheDocument();
    type(/Pathology Name/, '  Appendicitis ');
    type(/Macro Content/, ' Dilated   appendix\nwith fat stranding. ');
    expect(within(drawer()).getByText('5 words')).toBeInTheDocument();
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Macro' }));
    await waitFor(() => expect(create).toHaveBeenCalled());
    expect(create).toHaveBeenCalledWith({
      pathology: 'Appendicitis',
      standard_description: 'Dilated   appendix\nwith fat stranding.',
      study_ids: null,
      referring_physician_fk: null,
    });
    expect(await screen.findByText('Macro created successfully')).toBeInTheDocument();
    expect(listMacros).toHaveBeenCalledTimes(2);
  });

  it('sends the chosen studies', async () => {
    const create = vi.spyOn(macroService, 'createMacro').mockResolvedValue(detail(9));
    show();
    await screen.findByText('Pneumonia');
    fireEvent.click(screen.getByRole('button', { name: 'Create Macro' }));
    type(/Pathology Name/, 'Pneumothorax');
    type(/Macro Content/, 'Air in the pleural space.');
    fireEvent.click(within(drawer()).getByLabelText(/Study Name/));
    fireEvent.click(await within(drawer()).findByRole('option', { name: 'Chest PA' }));
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Macro' }));
    await waitFor(() => expect(create).toHaveBeenCalledWith(expect.objectContaining({ study_ids: [1] })));
  });

  it('names the missing fields under them and sends nothing', async () => {
    const create = vi.spyOn(macroService, 'createMacro');
    show();
    await screen.findByText('Pneumonia');
    fireEvent.click(screen.getByRole('button', { name: 'Create Macro' }));
    type(/Pathology Name/, '   ');
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Macro' }));
    expect(await within(drawer()).findByText('Pathology is required')).toBeInTheDocument();
    expect(within(drawer()).getByText('Standard description is required')).toBeInTheDocument();
    expect(create).not.toHaveBeenCalled();
  });

  it('keeps what was typed when the save fails', async () => {
    vi.spyOn(macroService, 'createMacro').mockRejectedValue(new Error(''));
    show();
    await screen.findByText('Pneumonia');
    fireEvent.click(screen.getByRole('button', { name: 'Create Macro' }));
    type(/Pathology Name/, 'Appendicitis');
    type(/Macro Content/, 'Dilated appendix.');
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Macro' }));
    expect(await screen.findByText('Failed to create macro')).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('Failed to save macro:', expect.any(Error));
    expect(within(drawer()).getByLabelText(/Pathology Name/)).toHaveValue('Appendicitis');
    expect(within(drawer()).getByLabelText(/Macro Content/)).toHaveValue('Dilated appendix.');
    expect(within(drawer()).getByRole('button', { name: 'Save Macro' })).toBeEnabled();
  });

  it('loads an own macro for editing and updates it', async () => {
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(detail(2, { studies: [STUDIES[1]], referring_physician_fk: null }));
    const update = vi.spyOn(macroService, 'updateMacro').mockResolvedValue(detail(2));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Pneumonia' }));
    expect(await within(drawer()).findByDisplayValue('Consolidation.')).toBeInTheDocument();
    expect(within(drawer()).getByText('Edit Macro')).toBeInTheDocument();
    expect(within(drawer()).getByLabelText('Macro ID')).toHaveValue('2');
    expect(await within(drawer()).findByText('Brain Plain (CT)')).toBeInTheDocument();
    type(/Macro Content/, 'Lobar consolidation.');
    fireEvent.click(within(drawer()).getByRole('button', { name: 'Save Macro' }));
    await waitFor(() =>
      expect(update).toHaveBeenCalledWith(2, {
        pathology: 'Pneumonia',
        standard_description: 'Lobar consolidation.',
        study_ids: [2],
        referring_physician_fk: null,
      }),
    );
    expect(await screen.findByText('Macro updated successfully')).toBeInTheDocument();
  });

  it('closes a preview whose macro cannot be loaded and says why', async () => {
    vi.spyOn(macroService, 'listSystemMacros').mockResolvedValue(pageOf([item(50, 'Fracture', '2026-01-05T00:00:00Z')]));
    vi.spyOn(macroService, 'getMacroById').mockRejectedValue(new Error(''));
    show();
    await screen.findByText('Old macro');
    fireEvent.mouseDown(screen.getByRole('tab', { name: 'System Macros' }), { button: 0 });
    fireEvent.click(await screen.findByRole('button', { name: 'Fracture' }));
    expect(await screen.findByText('Failed to load macro')).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByText('Preview Macro')).not.toBeInTheDocument());
  });
});

describe('the associated studies', () => {
  it('lists the studies of the macro with their modality', async () => {
    vi.spyOn(macroService, 'getMacroById').mockResolvedValue(detail(2, { studies: STUDIES }));
    show();
    fireEvent.click(within(await screen.findByRole('button', { name: 'Pneumonia' })).getByRole('button', { name: '3 studies' }));
    const dialog = await screen.findByRole('dialog');
    expect(dialog).toHaveTextContent('Studies associated with "Pneumonia"');
    expect(await within(dialog).findByText('Chest PA')).toBeInTheDocument();
    expect(within(dialog).getByText('XRAY')).toBeInTheDocument();
    // The link opens the dialog, not the drawer.
    expect(screen.queryByText('Edit Macro')).not.toBeInTheDocument();
  });

  it('offers a retry after a failed load and says when there are none', async () => {
    const load = vi.spyOn(macroService, 'getMacroById').mockRejectedValueOnce(new Error('')).mockResolvedValueOnce(detail(1));
    show();
    fireEvent.click(within(await screen.findByRole('button', { name: 'Old macro' })).getByRole('button', { name: '1 study' }));
    const dialog = await screen.findByRole('dialog');
    expect(await within(dialog).findByText('Failed to load macro details')).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Retry' }));
    expect(await within(dialog).findByText('No studies associated')).toBeInTheDocument();
    expect(within(dialog).getByText('This macro is not associated with any studies')).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
