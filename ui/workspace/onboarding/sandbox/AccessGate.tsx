/** The access gate: the microphone to hear the user, the keyboard for the dictation key. */
import { Mic, Settings } from 'lucide-react';
import { Button } from '../../../core/ui';
import type { DictationKey } from './dictationKey';

export function AccessGate({ dictationKey, requesting, denied, onAllow, onOpenSettings }: {
  dictationKey: DictationKey;
  requesting: boolean;
  denied: boolean;
  onAllow(): void;
  onOpenSettings(): void;
}) {
  return (
    <div className="qf-rise mx-auto flex w-full max-w-lg flex-col items-center gap-6 rounded-card border border-line bg-surface/90 px-10 py-10 text-center shadow-card">
      <span className="qf-mic-halo grid h-16 w-16 place-items-center rounded-full bg-accent-soft text-accent">
        <Mic size={28} aria-hidden />
      </span>
      <div className="flex flex-col gap-2">
        <h1 className="text-display font-semibold tracking-tight">Your voice, your shortcut</h1>
        {requesting ? (
          <p className="text-muted" role="status">
            Requesting microphone and keyboard access…
          </p>
        ) : denied ? (
          <p className="text-danger" role="alert">
            Microphone access was denied. Open System Settings to enable it, then come back.
          </p>
        ) : (
          <p className="text-muted">Quorix needs your mic to hear you and the {dictationKey.name} key to talk.</p>
        )}
      </div>
      {denied && !requesting ? (
        <Button size="lg" variant="secondary" onClick={onOpenSettings}>
          <Settings size={16} aria-hidden /> Open System Settings
        </Button>
      ) : (
        <Button size="lg" className="min-w-48" busy={requesting} onClick={onAllow}>
          {requesting ? 'Granting access…' : 'Allow access'}
        </Button>
      )}
    </div>
  );
}
