import { describe, expect, it } from 'vitest';
import { NetworkError } from '../../core/api';
import { fakeBackend, ok } from '../shared/fakeBackend';
import { createPhysicianService } from './physicianService';
import { buildPhysicianWrite, type PhysicianForm } from './physicianWrite';

const listed = { id: 2, name: 'Dr. Jane Doe', sub_specialty: 'Neurology', general_notes: null, study_note_count: 1, updated_at: '2024-05-01T10:00:00Z' };

describe('physician calls', () => {
  it.each([
    ['no options', {}, '/api/v2/physicians'],
    ['every key', { page: 2, page_size: 12, is_active: true }, '/api/v2/physicians?page=2&page_size=12&is_active=true'],
  ])('lists with the query keys that are given: %s', async (_name, options, path) => {
    const backend = fakeBackend([ok({ physicians: [listed], pagination: { page: 1, page_size: 12, total: 1, total_pages: 1 } })]);
    const { physicians, pagination } = await createPhysicianService(backend.client).listPhysicians(options);
    expect(backend.requests[0].path).toBe(path);
    expect(physicians).toEqual([listed]);
    expect(pagination).toMatchObject({ total: 1, has_next: false, has_prev: false });
  });

  it.each([
    ['a bare list', [listed]],
    ['a physicians page', { physicians: [listed] }],
  ])('reads every physician for the pickers from %s', async (_name, body) => {
    const backend = fakeBackend([ok(body)]);
    await expect(createPhysicianService(backend.client).getAllPhysicians()).resolves.toEqual([listed]);
    expect(backend.requests[0].path).toBe('/api/v2/physicians/all');
  });

  it('reads a detail without study notes as having none', async () => {
    const backend = fakeBackend([ok({ id: 2, name: 'Dr. Jane Doe' })]);
    await expect(createPhysicianService(backend.client).getPhysicianById(2)).resolves.toMatchObject({ id: 2, study_notes: [], sub_specialty: null });
  });

  it.each([
    ['a physician without a name', { id: 2 }],
    ['a study note without a study', { id: 2, name: 'A', study_notes: [{ note: 'x' }] }],
    ['a name that is not text', { id: 2, name: 5 }],
  ])('refuses %s', async (_name, body) => {
    const backend = fakeBackend([ok(body)]);
    await expect(createPhysicianService(backend.client).getPhysicianById(2)).rejects.toBeInstanceOf(NetworkError);
  });

  it('creates, updates and deletes on the right paths', async () => {
    const detail = { id: 2, name: 'Dr. Jane Doe', study_notes: [{ study_fk: 3, note: 'Contrast' }] };
    const backend = fakeBackend([{ status: 201, body: detail }, ok(detail), { status: 204 }]);
    const service = createPhysicianService(backend.client);
    const record = { name: 'Dr. Jane Doe', sub_specialty: null, general_notes: null, study_notes: [{ study_fk: 3, note: 'Contrast' }] };
    await service.createPhysician(record);
    await service.updatePhysician(2, record);
    await service.deletePhysician(2);
    expect(backend.requests.map((r) => [r.method, r.path, r.body])).toEqual([
      ['POST', '/api/v2/physicians', record],
      ['PUT', '/api/v2/physicians/2', record],
      ['DELETE', '/api/v2/physicians/2', undefined],
    ]);
  });
});

describe('the physician write record', () => {
  const form = (fields: Partial<PhysicianForm>): PhysicianForm => ({
    name: ' Dr. Jane Doe ',
    sub_specialty: '',
    general_notes: '   ',
    study_notes: [],
    ...fields,
  });

  it.each([
    ['create without notes sends null', 'create', [], null],
    ['update without notes sends an empty list (removes them)', 'update', [], []],
    ['a row with a study but a blank note is dropped', 'create', [{ study_fk: 3, note: '  ' }], null],
    ['a row without a study is dropped', 'update', [{ study_fk: null, note: 'Contrast' }], []],
    ['kept rows are trimmed', 'update', [{ study_fk: 3, note: ' Include contrast ' }, { study_fk: 4, note: '' }], [{ study_fk: 3, note: 'Include contrast' }]],
  ] as const)('%s', (_name, mode, rows, notes) => {
    const record = buildPhysicianWrite(form({ study_notes: [...rows] }), mode);
    expect(record).toEqual({ name: 'Dr. Jane Doe', sub_specialty: null, general_notes: null, study_notes: notes });
  });

  it('keeps filled optional texts, trimmed', () => {
    const record = buildPhysicianWrite(form({ sub_specialty: ' Neurology ', general_notes: 'Call before 5 pm\n' }), 'create');
    expect(record).toMatchObject({ sub_specialty: 'Neurology', general_notes: 'Call before 5 pm' });
  });
});
