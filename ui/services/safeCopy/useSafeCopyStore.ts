/**
 * The copy settings of the signed-in user: loaded from the profile, changed through it. Both
 * windows hold their own copy; a copy reads them again first, so a change made in one window
 * applies to the next copy in the other.
 */
import { create } from 'zustand';
import { isBuiltIn, type PasteProfile } from '../../workspace/report/paste/pasteFormat';
import { safeCopyService, type SafeCopyService } from './safeCopyService';
import { DEFAULT_SAFE_COPY, MAX_PROFILE_NAME, storedPaste, type SafeCopySettings } from './safeCopySettings';

export interface SafeCopyState {
  settings: SafeCopySettings;
  loaded: boolean;
  isLoading: boolean;
  error: string | null;
  /** Reads the settings; on failure the ones held stay. */
  load(): Promise<SafeCopySettings>;
  /** The settings for a copy: read again, but never waiting longer than `waitMs` for them. */
  forCopy(waitMs?: number): Promise<SafeCopySettings>;
  setActiveProfile(name: string): Promise<void>;
  /** Adds a profile, or replaces the one named `replacing` (a rename keeps its place). */
  saveProfile(profile: PasteProfile, replacing?: string): Promise<void>;
  deleteProfile(name: string): Promise<void>;
  setMeaningGuard(enabled: boolean): Promise<void>;
}

/** A copy does not wait longer than this for the settings; the ones held are used instead. */
export const COPY_WAIT_MS = 1500;

const messageOf = (error: unknown, fallback: string) => (error instanceof Error && error.message ? error.message : fallback);

/** Why a profile name cannot be used; null when it can. */
export function profileNameProblem(name: string, profiles: readonly PasteProfile[], replacing?: string): string | null {
  const trimmed = name.trim();
  if (trimmed === '') return 'Give the profile a name';
  if (trimmed.length > MAX_PROFILE_NAME) return `At most ${MAX_PROFILE_NAME} characters`;
  if (profiles.some((p) => p.name.toLowerCase() === trimmed.toLowerCase() && p.name !== replacing)) return 'A profile with this name exists';
  return null;
}

export function createSafeCopyStore(service: SafeCopyService) {
  return create<SafeCopyState>()((set, get) => {
    const run = async (work: () => Promise<SafeCopySettings>, fallback: string) => {
      set({ isLoading: true, error: null });
      try {
        const settings = await work();
        set({ settings, loaded: true, isLoading: false });
      } catch (error) {
        set({ isLoading: false, error: messageOf(error, fallback) });
        throw error;
      }
    };
    const savePaste = (profiles: PasteProfile[], activeProfile: string) =>
      run(() => service.save(storedPaste({ profiles, activeProfile })), 'Failed to save paste format');

    return {
      settings: { ...DEFAULT_SAFE_COPY },
      loaded: false,
      isLoading: false,
      error: null,

      async load() {
        try {
          const settings = await service.load();
          set({ settings, loaded: true, error: null });
          return settings;
        } catch (error) {
          set({ error: messageOf(error, 'Failed to load copy settings') });
          return get().settings;
        }
      },

      async forCopy(waitMs = COPY_WAIT_MS) {
        let timer: ReturnType<typeof setTimeout> | undefined;
        const late = new Promise<SafeCopySettings>((resolve) => {
          timer = setTimeout(() => resolve(get().settings), waitMs);
        });
        try {
          return await Promise.race([get().load(), late]);
        } finally {
          clearTimeout(timer);
        }
      },

      async setActiveProfile(name) {
        const { profiles } = get().settings;
        if (!profiles.some((p) => p.name === name)) return;
        await savePaste(profiles, name);
      },

      async saveProfile(profile, replacing) {
        const { profiles, activeProfile } = get().settings;
        const problem = profileNameProblem(profile.name, profiles, replacing);
        if (problem) throw new Error(problem);
        const named = { ...profile, name: profile.name.trim() };
        // The built-in profiles keep their names.
        if (replacing !== undefined && isBuiltIn(replacing) && named.name !== replacing) throw new Error('The built-in profiles keep their names');
        const at = replacing === undefined ? -1 : profiles.findIndex((p) => p.name === replacing);
        const next = at < 0 ? [...profiles, named] : profiles.map((p, i) => (i === at ? named : p));
        await savePaste(next, activeProfile === replacing ? named.name : activeProfile);
      },

      async deleteProfile(name) {
        if (isBuiltIn(name)) return;
        const { profiles, activeProfile } = get().settings;
        const next = profiles.filter((p) => p.name !== name);
        await savePaste(next, activeProfile === name ? next[0].name : activeProfile);
      },

      async setMeaningGuard(enabled) {
        await run(() => service.save({ meaning_guard: enabled }), 'Failed to save the guard setting');
      },
    };
  });
}

export const useSafeCopyStore = createSafeCopyStore(safeCopyService);
