import { describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { watchAutosave } from './qcAutosave';

interface S {
  status: string;
  editedResult: { request_id?: string | null; sections?: string[] } | null;
  errorMessage: string | null;
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(answer: () => Promise<string | null> = async () => 'saved-id') {
  const store = createStore<S>(() => ({ status: 'idle', editedResult: null, errorMessage: null }));
  const save = vi.fn(answer);
  const log = { warn: vi.fn() };
  const autosave = watchAutosave(store, save, log);
  return { store, save, log, autosave };
}

describe('autosave of finished runs', () => {
  it('saves each finished run once, and not again after a rejection of the same result', async () => {
    const { store, save } = setup();
    const first = { request_id: 'r1' };
    store.setState({ status: 'editing' });
    store.setState({ status: 'edited', editedResult: first });
    await flush();
    store.setState({ status: 'saving' });
    store.setState({ status: 'saved' });
    // A rejection or a manual edit: the same run, status edited again.
    store.setState({ status: 'edited', editedResult: { ...first, sections: ['changed'] } });
    await flush();
    expect(save).toHaveBeenCalledTimes(1);

    store.setState({ status: 'edited', editedResult: { request_id: 'r2' } });
    await flush();
    expect(save).toHaveBeenCalledTimes(2);
  });

  it('saves after the finishing update, not inside it', async () => {
    const { store, save } = setup();
    store.setState({ status: 'edited', editedResult: { request_id: 'r1' } });
    expect(save).not.toHaveBeenCalled();
    await flush();
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('warns about a save that failed and does not retry the same run', async () => {
    const { store, save, log } = setup(async () => {
      store.setState({ status: 'error', errorMessage: 'Backend unavailable' });
      return null;
    });
    store.setState({ status: 'edited', editedResult: { request_id: 'r1' } });
    await flush();
    expect(log.warn).toHaveBeenCalledWith('QC autosave failed:', 'Backend unavailable');
    store.setState({ status: 'edited' });
    await flush();
    expect(save).toHaveBeenCalledTimes(1);
  });

  it('saves the same id again after a new review is started', async () => {
    const { store, save, autosave } = setup();
    store.setState({ status: 'edited', editedResult: { request_id: 'r1' } });
    await flush();
    autosave.forget();
    store.setState({ status: 'idle', editedResult: null });
    store.setState({ status: 'edited', editedResult: { request_id: 'r1' } });
    await flush();
    expect(save).toHaveBeenCalledTimes(2);
  });

  it('stops watching once disposed', async () => {
    const { store, save, autosave } = setup();
    autosave.dispose();
    store.setState({ status: 'edited', editedResult: { request_id: 'r1' } });
    await flush();
    expect(save).not.toHaveBeenCalled();
  });
});
