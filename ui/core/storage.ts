/**
 * Guarded access to the page's local storage. Storage can be missing or refuse access (private
 * modes, a full quota); a failed read counts as an absent value and a failed write is dropped, so
 * no screen ever fails because of storage.
 */

function localStore(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readStorage(key: string): string | null {
  try {
    return localStore()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStorage(key: string, value: string): void {
  try {
    localStore()?.setItem(key, value);
  } catch {
    // Storage is full or refused: the value is simply not kept.
  }
}

export function removeStorage(key: string): void {
  try {
    localStore()?.removeItem(key);
  } catch {
    // Nothing to undo when storage cannot be reached.
  }
}

/** The `Storage`-shaped view over the guarded helpers, for the persisted stores. */
export const guardedStorage = {
  getItem: readStorage,
  setItem: writeStorage,
  removeItem: removeStorage,
};
