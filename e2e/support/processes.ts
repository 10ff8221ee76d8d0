// Processes the suite starts: their output goes to a log file, and they are ended by their process
// id (never by name: other programs of the same name may be running on the machine).
import { spawn, type ChildProcess } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, openSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { dirname } from 'node:path';
import { waitFor } from './wait.ts';

export interface StartedProcess {
  readonly pid: number;
  readonly child: ChildProcess;
  /** Resolves with the exit status (or the signal's name) when the process has ended. */
  readonly exited: Promise<number | string>;
  readonly logPath: string;
}

export interface StartOptions {
  env?: NodeJS.ProcessEnv;
  cwd?: string;
  /** Standard output and standard error both go here. */
  logPath: string;
}

export function startProcess(command: string, args: string[], options: StartOptions): StartedProcess {
  mkdirSync(dirname(options.logPath), { recursive: true });
  const log = openSync(options.logPath, 'a');
  const child = spawn(command, args, {
    cwd: options.cwd,
    env: options.env ?? process.env,
    stdio: ['ignore', log, log],
  });
  closeSync(log);
  if (child.pid === undefined) throw new Error(`Could not start ${command}`);
  const exited = new Promise<number | string>((resolve) => {
    child.once('exit', (code, signal) => resolve(code ?? signal ?? 'unknown'));
    child.once('error', (error) => resolve(error.message));
  });
  return { pid: child.pid, child, exited, logPath: options.logPath };
}

/** Whether a process with this id still runs (a zombie counts as ended). */
export function isRunning(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The state follows the command name in parentheses, which may itself contain spaces.
    const state = stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3);
    return state !== 'Z' && state !== 'X';
  } catch {
    return false;
  }
}

/** The direct children of a process. */
export function childPids(pid: number): number[] {
  const tasks = `/proc/${pid}/task`;
  if (!existsSync(tasks)) return [];
  const children: number[] = [];
  for (const task of readdirSync(tasks)) {
    try {
      const text = readFileSync(`${tasks}/${task}/children`, 'utf8').trim();
      if (text) children.push(...text.split(/\s+/).map(Number));
    } catch {
      // The thread ended while being read.
    }
  }
  return children;
}

/** The executable a process runs, or undefined when it has ended. */
export function executableOf(pid: number): string | undefined {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return undefined;
  }
}

/** Waits for a process (not necessarily our child) to end; sends SIGKILL if it outlives `graceMs`. */
export async function endProcess(pid: number, signal: NodeJS.Signals | null = 'SIGTERM', graceMs = 10_000): Promise<void> {
  if (!isRunning(pid)) return;
  if (signal) {
    try {
      process.kill(pid, signal);
    } catch {
      return;
    }
  }
  try {
    await waitFor(`process ${pid} to end`, () => !isRunning(pid), { timeoutMs: graceMs });
  } catch {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      return;
    }
    await waitFor(`process ${pid} to end after SIGKILL`, () => !isRunning(pid), { timeoutMs: 5_000 });
  }
}

/** Runs a command to completion; resolves with its exit status and output. */
export function run(
  command: string,
  args: string[],
  options: { env?: NodeJS.ProcessEnv; cwd?: string } = {},
): Promise<{ status: number | string; stdout: string; stderr: string }> {
  return new Promise((resolve) => {
    const child = spawn(command, args, { cwd: options.cwd, env: options.env ?? process.env });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk: Buffer) => (stdout += chunk.toString()));
    child.stderr.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    child.once('error', (error) => resolve({ status: error.message, stdout, stderr }));
    child.once('close', (code, signal) => resolve({ status: code ?? signal ?? 'unknown', stdout, stderr }));
  });
}
