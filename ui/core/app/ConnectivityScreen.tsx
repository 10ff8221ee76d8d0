import { useEffect, useState, useSyncExternalStore } from 'react';
import { RefreshCw, ServerCrash, WifiOff } from 'lucide-react';
import { Button, Spinner } from '../ui';
import type { ConnectivityWatcher } from './ConnectivityWatcher';

const OVERLAY = 'fixed inset-0 z-[1000] flex items-center justify-center overflow-auto bg-canvas px-6 py-10';

function AnimatedDots() {
  const [count, setCount] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setCount((n) => (n + 1) % 4), 500);
    return () => clearInterval(timer);
  }, []);
  return (
    <span aria-hidden="true" className="inline-block w-[1.5ch] text-left">
      {'.'.repeat(count)}
    </span>
  );
}

function NoInternet({ checking, onRetry }: { checking: boolean; onRetry(): void }) {
  return (
    <div className="w-full max-w-lg text-center">
      <div className="mx-auto mb-8 flex h-36 w-full max-w-sm flex-col items-center justify-center gap-1 rounded-card border border-dashed border-line bg-surface-2">
        <span className="text-4xl" role="img" aria-label="Dinosaur">
          🦖
        </span>
        <p className="text-body font-medium">Press Space to play</p>
        <p className="text-caption text-muted">(Just kidding - check your connection!)</p>
      </div>
      <div className="mb-3 flex items-center justify-center gap-2 text-danger">
        <WifiOff size={22} />
      </div>
      <h1 className="text-display font-semibold tracking-tight">No Internet Connection</h1>
      <p className="mt-3 text-muted">You're not connected to the internet. Please check your network connection and try again.</p>
      <div className="mt-6 rounded-card border border-line bg-surface p-4 text-left">
        <p className="font-medium">Try these steps:</p>
        <ul className="mt-2 list-disc space-y-1 pl-5 text-muted">
          <li>Check your WiFi or ethernet connection</li>
          <li>Restart your router</li>
          <li>Contact your network administrator</li>
        </ul>
      </div>
      <Button className="mt-6" size="lg" onClick={onRetry} busy={checking}>
        {checking ? 'Checking...' : 'Try Again'}
      </Button>
    </div>
  );
}

function BackendDown({ checking, onRetry }: { checking: boolean; onRetry(): void }) {
  return (
    <div className="w-full max-w-lg text-center">
      <div className="mx-auto mb-6 flex h-16 w-16 items-center justify-center rounded-full bg-warning-soft text-warning">
        <ServerCrash size={30} />
      </div>
      <h1 className="text-display font-semibold tracking-tight">
        We're Experiencing High Traffic
        <AnimatedDots />
      </h1>
      <p className="mt-3 text-muted">
        Our servers are currently experiencing high demand. We're working hard to restore normal service.
      </p>
      <div className="mt-6 rounded-card border border-warning/30 bg-warning-soft p-4 text-left">
        <p className="font-medium text-warning">Temporary Downtime</p>
        <p className="mt-1 text-fg/80">
          Your app will automatically reconnect when service is restored. No need to refresh or restart.
        </p>
      </div>
      <p className="mt-6 flex items-center justify-center gap-2 text-muted">
        <Spinner size={14} className="text-accent" />
        Auto-retrying connection...
      </p>
      <Button className="mt-5" size="lg" onClick={onRetry} disabled={checking}>
        <RefreshCw size={16} className={checking ? 'animate-spin' : undefined} />
        {checking ? 'Retrying...' : 'Retry Now'}
      </Button>
      <p className="mt-8 text-caption text-muted">Estimated recovery time: 2-5 minutes</p>
    </div>
  );
}

/** Covers the whole window while the internet or the backend cannot be reached. */
export function ConnectivityScreen({ watcher }: { watcher: ConnectivityWatcher }) {
  const state = useSyncExternalStore(watcher.subscribe, watcher.getState);
  if (state.isOnline || !state.errorType) return null;
  const retry = () => void watcher.check();
  return (
    <div className={OVERLAY} role="alertdialog" aria-modal="true" aria-live="assertive">
      {state.errorType === 'no-internet' ? (
        <NoInternet checking={state.isChecking} onRetry={retry} />
      ) : (
        <BackendDown checking={state.isChecking} onRetry={retry} />
      )}
    </div>
  );
}

/** The screen never covers sign-in, onboarding or the floating panel. */
export function coversPath(path: string): boolean {
  return path !== '/auth' && path !== '/onboarding' && path !== '/floater';
}
