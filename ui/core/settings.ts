/**
 * Deployment settings of the page. Each is a build setting (`VITE_QF_*`) whose local default
 * points at the development stack; inside the desktop shell a few can be overridden at start from
 * the shell's environment so that tests can run the services on other ports.
 */
import { invoke } from './host';

export interface IdentitySettings {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
  /** "host:port" of the local identity emulator; empty when the real provider is used. */
  emulatorHost: string;
}

export interface DeploymentSettings {
  backendUrl: string;
  collectorUrl: string;
  speechUrl: string;
  speechRegion: string;
  speechAccount: string;
  prewarm: boolean;
  clarityProjectId: string;
  identity: IdentitySettings;
}

/** What the shell may override (`get_deployment_overrides`). */
export interface DeploymentOverrides {
  backendUrl?: string;
  collectorUrl?: string;
  authEmulatorHost?: string;
  speechUrl?: string;
}

export const DEFAULT_BACKEND_URL = 'http://127.0.0.1:8003/agentic';
const OVERRIDE_WAIT_MS = 3000;

type Env = Record<string, string | boolean | undefined>;

function text(env: Env, name: string, fallback: string): string {
  const value = env[name];
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

/** Reads the build settings; an unset or empty value takes the local default. */
export function buildSettings(env: Env): DeploymentSettings {
  const projectId = text(env, 'VITE_QF_FIREBASE_PROJECT_ID', 'demo-quorix-flow');
  // The emulator host is the one setting where an explicit "none" matters: production builds
  // set it to "none" to talk to the real provider.
  const emulator = text(env, 'VITE_QF_AUTH_EMULATOR_HOST', '127.0.0.1:9099');
  return {
    backendUrl: text(env, 'VITE_QF_BACKEND_URL', DEFAULT_BACKEND_URL),
    collectorUrl: text(env, 'VITE_QF_COLLECTOR_URL', 'http://127.0.0.1:8010'),
    speechUrl: text(env, 'VITE_QF_SPEECH_URL', 'ws://127.0.0.1:8020/v2/speechapi'),
    speechRegion: text(env, 'VITE_QF_SPEECH_REGION', 'local'),
    speechAccount: text(env, 'VITE_QF_SPEECH_ACCOUNT', ''),
    prewarm: text(env, 'VITE_QF_PREWARM', 'true') !== 'false',
    clarityProjectId: text(env, 'VITE_QF_CLARITY_PROJECT_ID', ''),
    identity: {
      // The emulator accepts any key; real deployments supply theirs at build time.
      apiKey: text(env, 'VITE_QF_FIREBASE_API_KEY', 'local-emulator-key-for-demo-quorix-flow'),
      authDomain: text(env, 'VITE_QF_FIREBASE_AUTH_DOMAIN', `${projectId}.firebaseapp.com`),
      projectId,
      storageBucket: text(env, 'VITE_QF_FIREBASE_STORAGE_BUCKET', `${projectId}.appspot.com`),
      messagingSenderId: text(env, 'VITE_QF_FIREBASE_MESSAGING_SENDER_ID', '000000000000'),
      appId: text(env, 'VITE_QF_FIREBASE_APP_ID', '1:000000000000:web:0000000000000000'),
      measurementId: text(env, 'VITE_QF_FIREBASE_MEASUREMENT_ID', ''),
      emulatorHost: emulator === 'none' ? '' : emulator,
    },
  };
}

/** Lays the shell's overrides over the build settings; empty or non-text values are ignored. */
export function applyOverrides(base: DeploymentSettings, overrides: unknown): DeploymentSettings {
  if (!overrides || typeof overrides !== 'object') return base;
  const o = overrides as Record<string, unknown>;
  const pick = (name: keyof DeploymentOverrides, fallback: string) =>
    typeof o[name] === 'string' && (o[name] as string).trim() !== '' ? (o[name] as string).trim() : fallback;
  return {
    ...base,
    backendUrl: pick('backendUrl', base.backendUrl),
    collectorUrl: pick('collectorUrl', base.collectorUrl),
    speechUrl: pick('speechUrl', base.speechUrl),
    identity: { ...base.identity, emulatorHost: pick('authEmulatorHost', base.identity.emulatorHost) },
  };
}

let current: DeploymentSettings = buildSettings(import.meta.env as Env);

/** The settings in force. */
export function settings(): DeploymentSettings {
  return current;
}

/** Replaces the settings in force (start-up and tests). */
export function setSettings(next: DeploymentSettings): void {
  current = next;
}

/**
 * Asks the shell for its overrides once at start. Outside the shell, or with a shell that does
 * not know the command, the call rejects and the build settings stay.
 */
export async function loadDeploymentOverrides(): Promise<DeploymentSettings> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    const answer = await Promise.race([
      invoke<DeploymentOverrides>('get_deployment_overrides'),
      new Promise<never>((_, reject) => {
        timer = setTimeout(() => reject(new Error('no answer')), OVERRIDE_WAIT_MS);
      }),
    ]);
    current = applyOverrides(current, answer);
  } catch {
    // Build settings hold.
  } finally {
    clearTimeout(timer);
  }
  return current;
}
