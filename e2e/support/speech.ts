// A speech service of a flow's own, replaying the flow's dictation script: the suite's shared one
// replays the built-in dictation, which a flow cannot change from outside the program.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildDir } from './paths.ts';
import { allocatePorts } from './ports.ts';
import { endProcess, startProcess } from './processes.ts';
import { waitFor } from './wait.ts';

export interface SpeechService {
  /** The socket address the program is pointed at (QF_SPEECH_URL). */
  url: string;
  stop(): Promise<void>;
}

export interface SpeechOptions {
  script: string;
  /** Audio without speech energy before the service ends a session (default: 10 minutes). */
  idleMs?: number;
  logPath: string;
}

export async function startSpeechService(options: SpeechOptions): Promise<SpeechService> {
  const dir = mkdtempSync(join(tmpdir(), 'qf-e2e-speech-'));
  const scriptPath = join(dir, 'script.txt');
  writeFileSync(scriptPath, options.script);
  const port = await allocatePorts();
  const started = startProcess(
    join(buildDir, 'devstack', 'qf-speech'),
    // Each new session takes the script up where the last one stopped: successive dictations get
    // successive parts of it.
    ['--port', String(port), '--script', scriptPath, '--idle-ms', String(options.idleMs ?? 600_000), '--continue-script', '1'],
    { logPath: options.logPath },
  );
  const stop = async () => {
    await endProcess(started.pid);
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    await waitFor('the speech service to answer', async () => {
      try {
        return (await fetch(`http://127.0.0.1:${port}/health`)).ok;
      } catch {
        return false;
      }
    });
  } catch (error) {
    await stop();
    throw error;
  }
  return { url: `ws://127.0.0.1:${port}/v2/speechapi`, stop };
}
