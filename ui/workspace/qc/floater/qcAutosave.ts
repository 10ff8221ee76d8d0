/**
 * Every edit run that finishes is saved once, by the id of its result: rejecting a section or
 * editing a body afterwards changes the same result and does not save again.
 */

interface Watched {
  status: string;
  editedResult: { request_id?: string | null } | null;
  errorMessage?: string | null;
}

interface Subscribable<S> {
  getState(): S;
  subscribe(listener: (state: S) => void): () => void;
}

export interface Autosave {
  /** Forgets the last saved result (a new review starts). */
  forget(): void;
  dispose(): void;
}

export function watchAutosave<S extends Watched>(
  store: Subscribable<S>,
  save: () => Promise<string | null>,
  log: Pick<Console, 'warn'> = console,
): Autosave {
  let lastSaved: unknown = null;
  let disposed = false;
  const check = (state: S) => {
    const result = state.editedResult;
    if (disposed || state.status !== 'edited' || !result) return;
    // A result without an id is known by itself.
    const key = result.request_id || result;
    if (key === lastSaved) return;
    lastSaved = key;
    // Saved after the store has told everyone about the finished run, not from inside that update.
    void Promise.resolve()
      .then(save)
      .then((id) => {
        if (id === null) log.warn('QC autosave failed:', store.getState().errorMessage ?? 'Save failed');
      })
      .catch((error: unknown) => log.warn('QC autosave failed:', error));
  };
  const unsubscribe = store.subscribe(check);
  check(store.getState());
  return {
    forget() {
      lastSaved = null;
    },
    dispose() {
      disposed = true;
      unsubscribe();
    },
  };
}
