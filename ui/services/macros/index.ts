export { createMacroService, macroService } from './macroService';
export type { MacroListOptions, MacroService } from './macroService';
export type { MacrosPageResult } from './macroRecords';
export { buildMacroWrite } from './macroWrite';
export type { MacroForm } from './macroWrite';
export { initialMacrosData, useMacrosStore } from './useMacrosStore';
export type { MacroFilters, MacrosData, MacrosState } from './useMacrosStore';
