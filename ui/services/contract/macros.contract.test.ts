import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NetworkError } from '../../core/api';
import { buildMacroWrite, initialMacrosData, macroService, useMacrosStore } from '../macros';
import { buildPhysicianWrite, initialPhysiciansData, physicianService, usePhysiciansStore } from '../physicians';
import { studyService } from '../templates';
import { createAccount, useAccount } from './support';

async function twoStudies() {
  const [first, second] = await studyService.getStudies('XRAY');
  return [first, second];
}

beforeEach(async () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  useMacrosStore.setState(initialMacrosData());
  usePhysiciansStore.setState(initialPhysiciansData());
  await useAccount(await createAccount());
});

describe('macros against the backend', () => {
  it('creates with studies, lists, filters, updates, deactivates and activates', async () => {
    const [chest, spine] = await twoStudies();
    const created = await macroService.createMacro(
      buildMacroWrite({ pathology: ' Pneumonia ', standard_description: 'Consolidation in the lobe.', study_ids: [chest.id, spine.id], referring_physician_fk: null }),
    );
    expect(created).toMatchObject({ pathology: 'Pneumonia', is_system_macro: false, is_active: true });
    expect(created.studies.map((s) => s.id).sort()).toEqual([chest.id, spine.id].sort());

    const page = await macroService.listMacros({ page: 1, page_size: 12, is_active: true });
    expect(page.macros).toEqual([expect.objectContaining({ id: created.id, study_count: 2 })]);
    expect(page.pagination).toMatchObject({ total: 1, total_pages: 1, has_next: false });
    expect((await macroService.listMacros({ pathology: 'pneum' })).macros).toHaveLength(1);
    expect((await macroService.listMacros({ pathology: 'fracture' })).macros).toHaveLength(0);

    const updated = await macroService.updateMacro(
      created.id,
      buildMacroWrite({ pathology: 'Pneumonia', standard_description: 'Lobar consolidation.', study_ids: [] }),
    );
    expect(updated).toMatchObject({ standard_description: 'Lobar consolidation.', studies: [] });

    await expect(macroService.deactivateMacro(created.id)).resolves.toMatchObject({ macro_id: created.id, is_active: false });
    expect((await macroService.listMacros({ is_active: true })).macros).toEqual([]);
    expect((await macroService.getMacroById(created.id)).is_active).toBe(false);
    await expect(macroService.activateMacro(created.id)).resolves.toMatchObject({ is_active: true });
    expect((await macroService.listMacros({ is_active: true })).macros.map((m) => m.id)).toEqual([created.id]);
  });

  it('lists system macros, reads them as system macros and refuses to change them', async () => {
    const { macros, pagination } = await macroService.listSystemMacros({ page: 1, page_size: 12, is_active: true });
    expect(macros).toHaveLength(12);
    const all = await macroService.listAllActiveMacros(true);
    expect(all).toHaveLength(pagination.total);
    expect(await macroService.getMacroById(macros[0].id)).toMatchObject({ is_system_macro: true });
    await expect(macroService.deactivateMacro(macros[0].id)).rejects.toMatchObject({ status: 403 });
  });

  it('the store shows its page and follows its own changes', async () => {
    const store = useMacrosStore.getState();
    const created = await store.createMacro(buildMacroWrite({ pathology: 'Fracture', standard_description: 'Cortical break.', study_ids: [] }));
    expect(useMacrosStore.getState().macros.map((m) => m.id)).toEqual([created.id]);

    await store.deactivateMacro(created.id);
    expect(useMacrosStore.getState()).toMatchObject({ macros: [], isLoading: false, error: null });

    await expect(store.updateMacro(created.id, buildMacroWrite({ pathology: '', standard_description: 'x', study_ids: [] }))).rejects.toBeInstanceOf(NetworkError);
    expect(console.error).toHaveBeenCalledWith('Failed to update macro:', expect.any(NetworkError));
  });
});

describe('physicians against the backend', () => {
  it('creates, lists, reads, updates and deletes', async () => {
    const [chest] = await twoStudies();
    const created = await physicianService.createPhysician(
      buildPhysicianWrite({ name: ' Dr. Jane Doe ', sub_specialty: 'Neurology', general_notes: '', study_notes: [{ study_fk: chest.id, note: 'Compare with prior' }] }, 'create'),
    );
    expect(created).toMatchObject({ name: 'Dr. Jane Doe', sub_specialty: 'Neurology', general_notes: null, study_notes: [{ study_fk: chest.id, note: 'Compare with prior' }] });

    const page = await physicianService.listPhysicians({ page: 1, page_size: 12, is_active: true });
    expect(page.physicians).toEqual([expect.objectContaining({ id: created.id, study_note_count: 1 })]);
    expect(await physicianService.getAllPhysicians()).toEqual([expect.objectContaining({ id: created.id, name: 'Dr. Jane Doe' })]);

    const updated = await physicianService.updatePhysician(created.id, {
      name: 'Dr. Jane Doe',
      sub_specialty: null,
      general_notes: 'Prefers short impressions',
      study_notes: null,
    });
    expect(updated).toMatchObject({ sub_specialty: null, general_notes: 'Prefers short impressions' });

    await physicianService.deletePhysician(created.id);
    await expect(physicianService.getPhysicianById(created.id)).rejects.toMatchObject({ status: 404 });
  });

  it('study notes: null keeps them, a list replaces them, an empty list removes them', async () => {
    const [chest, spine] = await twoStudies();
    const base = { name: 'Dr. Roe', sub_specialty: '', general_notes: '' };
    const created = await physicianService.createPhysician(buildPhysicianWrite({ ...base, study_notes: [] }, 'create'));
    expect(created.study_notes).toEqual([]);
    const id = created.id;

    const replaced = await physicianService.updatePhysician(
      id,
      buildPhysicianWrite(
        {
          ...base,
          study_notes: [
            { study_fk: chest.id, note: ' Include contrast ' },
            { study_fk: spine.id, note: '   ' },
          ],
        },
        'update',
      ),
    );
    expect(replaced.study_notes).toEqual([{ study_fk: chest.id, note: 'Include contrast' }]);

    const kept = await physicianService.updatePhysician(id, { name: 'Dr. Roe', sub_specialty: null, general_notes: null, study_notes: null });
    expect(kept.study_notes).toEqual([{ study_fk: chest.id, note: 'Include contrast' }]);

    const removed = await physicianService.updatePhysician(id, buildPhysicianWrite({ ...base, study_notes: [] }, 'update'));
    expect(removed.study_notes).toEqual([]);
  });

  it('the store pages active physicians and refreshes after a delete', async () => {
    const store = usePhysiciansStore.getState();
    const first = await store.createPhysician(buildPhysicianWrite({ name: 'Dr. A', sub_specialty: '', general_notes: '', study_notes: [] }, 'create'));
    await store.createPhysician(buildPhysicianWrite({ name: 'Dr. B', sub_specialty: '', general_notes: '', study_notes: [] }, 'create'));
    await store.setPageSize(1);
    await store.setPage(2);
    expect(usePhysiciansStore.getState()).toMatchObject({ currentPage: 2, pagination: { total: 2, total_pages: 2 } });
    expect(usePhysiciansStore.getState().physicians.map((p) => p.name)).toEqual(['Dr. A']);

    await store.deletePhysician(first.id);
    expect(usePhysiciansStore.getState()).toMatchObject({ currentPage: 1, pagination: { total: 1 }, error: null });
    expect(usePhysiciansStore.getState().physicians.map((p) => p.name)).toEqual(['Dr. B']);
  });
});
