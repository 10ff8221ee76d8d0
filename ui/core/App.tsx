import { useEffect, useState } from 'react';
import { invoke, isDesktopShell } from './host';
import iconUrl from '../assets/icon.svg';

type BridgeStatus = { state: 'pending' | 'ok' | 'error'; text: string };

/** The start page: the product name and whether the desktop shell answers. */
export function App() {
  const [status, setStatus] = useState<BridgeStatus>({ state: 'pending', text: 'Connecting to the desktop shell…' });

  useEffect(() => {
    let active = true;
    if (!isDesktopShell()) {
      setStatus({ state: 'error', text: 'Running outside the desktop shell' });
      return;
    }
    invoke<string>('greet', { name: 'Quorix Flow' })
      .then((greeting) => active && setStatus({ state: 'ok', text: greeting }))
      .catch((error: unknown) => active && setStatus({ state: 'error', text: `Shell bridge failed: ${String(error)}` }));
    return () => {
      active = false;
    };
  }, []);

  return (
    <main className="qf-splash">
      <img src={iconUrl} alt="" />
      <h1>Quorix Flow</h1>
      <p className="qf-status" role="status" data-state={status.state}>
        {status.text}
      </p>
    </main>
  );
}
