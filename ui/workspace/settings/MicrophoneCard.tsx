/**
 * The microphone permission as the operating system reports it (through the shell when the page
 * runs inside it), with the way to ask for it or to open the system settings.
 */
import { Mic, MicOff, ShieldAlert, ShieldCheck, ShieldQuestion } from 'lucide-react';
import { useMicrophonePermission, type PermissionStatusName } from '../../dictation/microphone';
import { Button, Spinner, cn } from '../../core/ui';
import { SettingsCard } from './SettingsParts';

export interface MicrophoneCardTexts {
  description: string;
  granted: string;
  denied: string;
  steps: [string, string];
}

/** The texts of the main settings page and of the QC settings page. */
export const MICROPHONE_TEXTS: Record<'main' | 'qc', MicrophoneCardTexts> = {
  main: {
    description: 'Required for voice-to-text transcription',
    granted: 'You can use voice recording features',
    denied: 'Enable microphone access to use voice features',
    steps: ['Follow the instructions to enable microphone access', 'Restart the application for changes to take effect'],
  },
  qc: {
    description: 'Required for dictating corrections',
    granted: 'You can record corrections',
    denied: 'Enable microphone access to dictate corrections',
    steps: ['Enable microphone access for this app', 'Restart the app'],
  },
};

const HEADLINES: Record<PermissionStatusName, string> = {
  granted: 'Microphone Access Granted',
  denied: 'Microphone Access Denied',
  prompt: 'Microphone Permission Not Requested',
  unknown: 'Microphone Permission Unknown',
};

const TONES: Record<PermissionStatusName, string> = {
  granted: 'bg-success/10 text-success',
  denied: 'bg-danger-soft text-danger',
  prompt: 'bg-warning-soft text-warning',
  unknown: 'bg-surface-2 text-muted',
};

const ICONS = { granted: ShieldCheck, denied: ShieldAlert, prompt: ShieldQuestion, unknown: ShieldQuestion };

export function MicrophoneCard({ texts }: { texts: MicrophoneCardTexts }) {
  const microphone = useMicrophonePermission();
  const status = microphone.permissionStatus;
  const checking = microphone.isChecking;
  const Icon = checking ? Mic : status === 'denied' ? MicOff : ICONS[status];
  const detail = status === 'granted' ? texts.granted : status === 'denied' ? texts.denied : 'Grant permission to use voice recording';

  return (
    <SettingsCard title="Microphone Permission" description={texts.description} icon={Mic}>
      <div className="flex flex-wrap items-center justify-between gap-4 rounded-control border border-line bg-surface-2/60 p-4">
        <div className="flex items-center gap-3" data-testid="microphone-status" data-status={checking ? 'checking' : status}>
          <span className={cn('flex h-10 w-10 shrink-0 items-center justify-center rounded-full', checking ? 'bg-accent-soft text-accent' : TONES[status])}>
            {checking ? <Spinner size={18} /> : <Icon size={20} aria-hidden />}
          </span>
          <div>
            <p className="text-body font-semibold text-fg">{checking ? 'Checking permission...' : HEADLINES[status]}</p>
            <p className="text-caption text-muted">{detail}</p>
          </div>
        </div>
        {status === 'denied' && (
          <Button variant="secondary" onClick={() => void microphone.openSettings()}>
            Open Settings
          </Button>
        )}
        {(status === 'prompt' || status === 'unknown') && (
          <Button onClick={() => void microphone.requestPermission()} busy={checking}>
            Check Permission
          </Button>
        )}
      </div>
      {status === 'denied' && (
        <div className="mt-4 rounded-control border border-danger/25 bg-danger-soft/60 p-4">
          <p className="text-body font-semibold text-fg">How to enable microphone access:</p>
          <ol className="mt-2 list-decimal space-y-1 pl-5 text-caption text-muted">
            <li>Click &quot;Open Settings&quot; above</li>
            <li>{texts.steps[0]}</li>
            <li>{texts.steps[1]}</li>
          </ol>
        </div>
      )}
    </SettingsCard>
  );
}
