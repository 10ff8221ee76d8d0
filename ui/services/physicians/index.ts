export { createPhysicianService, physicianService } from './physicianService';
export type { PhysicianListOptions, PhysicianService } from './physicianService';
export type { PhysiciansPageResult } from './physicianRecords';
export { buildPhysicianWrite } from './physicianWrite';
export type { PhysicianForm, StudyNoteRow } from './physicianWrite';
export { initialPhysiciansData, usePhysiciansStore } from './usePhysiciansStore';
export type { PhysiciansData, PhysiciansState } from './usePhysiciansStore';
