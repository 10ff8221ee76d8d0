// The local outside services for a test run: scripts/devstack on free ports, with a fresh data
// directory and the identity emulator. The program under test is pointed at them through the
// environment variables that the shell's `get_deployment_overrides` answers from.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildDir, repoRoot } from './paths.ts';
import { allocatePorts } from './ports.ts';
import { run } from './processes.ts';

export interface Devstack {
  backendUrl: string;
  collectorUrl: string;
  /** host:port of the identity emulator. */
  authEmulatorHost: string;
  /** The speech service's socket URL, once the devstack runs one. */
  speechUrl?: string;
  stop(): Promise<void>;
}

/** The environment that points the program at `stack` (read by `get_deployment_overrides`). */
export function programEnvironment(stack: Devstack): Record<string, string> {
  const env: Record<string, string> = {
    QF_BACKEND_URL: stack.backendUrl,
    QF_COLLECTOR_URL: stack.collectorUrl,
    QF_AUTH_EMULATOR_HOST: stack.authEmulatorHost,
  };
  if (stack.speechUrl) env.QF_SPEECH_URL = stack.speechUrl;
  return env;
}

/** Names under which a test runner hands a running devstack to the test files it starts. */
const handOver = {
  backendUrl: 'QF_E2E_BACKEND_URL',
  collectorUrl: 'QF_E2E_COLLECTOR_URL',
  authEmulatorHost: 'QF_E2E_AUTH_EMULATOR_HOST',
  speechUrl: 'QF_E2E_SPEECH_URL',
} as const;

export function handOverEnvironment(stack: Devstack): Record<string, string> {
  const env: Record<string, string> = {};
  for (const [key, name] of Object.entries(handOver)) {
    const value = stack[key as keyof typeof handOver];
    if (value) env[name] = value;
  }
  return env;
}

/** A devstack that a runner started and handed over, if any; the runner stops it. */
export function handedOverDevstack(): Devstack | undefined {
  const backendUrl = process.env[handOver.backendUrl];
  const collectorUrl = process.env[handOver.collectorUrl];
  const authEmulatorHost = process.env[handOver.authEmulatorHost];
  if (!backendUrl || !collectorUrl || !authEmulatorHost) return undefined;
  return {
    backendUrl,
    collectorUrl,
    authEmulatorHost,
    speechUrl: process.env[handOver.speechUrl] || undefined,
    stop: async () => {},
  };
}

/**
 * Starts the services on free ports. `env` adds settings for them (for example
 * QF_DEVSTACK_EVENT_DELAY_MS for unpaced report streams).
 */
export async function startDevstack(env: Record<string, string> = {}): Promise<Devstack> {
  const backendPort = await allocatePorts();
  const collectorPort = await allocatePorts();
  // The emulator's hub and log services take the two ports after its own.
  const authPort = await allocatePorts(3);
  const speechPort = await allocatePorts();
  const dataDir = mkdtempSync(join(tmpdir(), 'qf-e2e-devstack-'));
  const serviceEnv = {
    ...process.env,
    ...env,
    QF_DEVSTACK_DATA: dataDir,
    QF_DEVSTACK_BACKEND_PORT: String(backendPort),
    QF_DEVSTACK_COLLECTOR_PORT: String(collectorPort),
    QF_DEVSTACK_AUTH_PORT: String(authPort),
    QF_DEVSTACK_SPEECH_PORT: String(speechPort),
    QF_DEVSTACK_BUILD_DIR: join(buildDir, 'devstack'),
  };
  const script = join(repoRoot, 'scripts', 'devstack');
  const stop = async () => {
    // The script stops exactly the processes it started, by the ids it recorded.
    const stopped = await run(script, ['stop'], { env: serviceEnv });
    rmSync(dataDir, { recursive: true, force: true });
    if (stopped.status !== 0) throw new Error(`scripts/devstack stop failed:\n${stopped.stderr}`);
  };
  const started = await run(script, ['start'], { env: serviceEnv });
  if (started.status !== 0) {
    await stop().catch(() => {});
    throw new Error(`scripts/devstack start failed (${started.status}):\n${started.stderr}`);
  }
  return {
    backendUrl: `http://127.0.0.1:${backendPort}/agentic`,
    collectorUrl: `http://127.0.0.1:${collectorPort}`,
    authEmulatorHost: `127.0.0.1:${authPort}`,
    speechUrl: `ws://127.0.0.1:${speechPort}/v2/speechapi`,
    stop,
  };
}
