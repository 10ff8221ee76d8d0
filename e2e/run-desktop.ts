// Runs the desktop end-to-end suite: one devstack for all test files, handed to them through the
// environment, then node's test runner over each of desktop/*.test.ts in turn (they share the X
// display and its global hot keys). Each file writes its JUnit XML to
// $QF_RESULTS_DIR/e2e-desktop-<file>.xml.
//
// Two limits keep one hang from costing the rest of the suite:
// - each file has QF_E2E_FILE_LIMIT_S (default 480 s): a flow that hangs in a way its own test
//   timeout cannot end (a driver request that never answers, a program that never exits, a file
//   kept alive by an open request) has its file's process group ended, the threads' stacks of the
//   programs it left running saved beside its pictures, and a failed test case naming the file and
//   the last picture it took; the next file then runs;
// - the whole suite has QF_E2E_DESKTOP_BUDGET_S (default 1800 s): files not started when it is
//   spent count as failures ("not run for lack of time").
// A test without a timeout of its own gets QF_E2E_TEST_TIMEOUT_S (default 300 s).
import { spawn } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { basename, join, relative } from 'node:path';
import { handOverEnvironment, startDevstack } from './support/devstack.ts';
import { artefactsDir, repoRoot, resultsDir } from './support/paths.ts';
import { executableOf, run } from './support/processes.ts';

const files = process.argv.length > 2
  ? process.argv.slice(2)
  : readdirSync(join(repoRoot, 'e2e', 'desktop')).filter((f) => f.endsWith('.test.ts')).sort().map((f) => join('desktop', f));
mkdirSync(resultsDir, { recursive: true });

const budgetSeconds = Number(process.env.QF_E2E_DESKTOP_BUDGET_S ?? 1800);
const fileLimitSeconds = Number(process.env.QF_E2E_FILE_LIMIT_S ?? 480);
const testTimeoutSeconds = Number(process.env.QF_E2E_TEST_TIMEOUT_S ?? 300);

function escapeXml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** A JUnit file of one failed test case. */
function recordFailure(fileName: string, caseName: string, message: string, seconds: number): void {
  writeFileSync(
    join(resultsDir, fileName),
    `<?xml version="1.0" encoding="utf-8"?>\n<testsuites>\n  <testsuite name="desktop suite" tests="1" failures="1">\n` +
      `    <testcase name="${escapeXml(caseName)}" time="${seconds}">\n` +
      `      <failure message="${escapeXml(message)}"/>\n    </testcase>\n  </testsuite>\n</testsuites>\n`,
  );
  console.error(`[e2e] ${caseName}: ${message}`);
}

/** Signals every process of a group; it may already be gone. */
function signalGroup(pgid: number, signal: NodeJS.Signals): void {
  try {
    process.kill(-pgid, signal);
  } catch {
    // Nothing left to signal.
  }
}

/** The processes whose process group is `pgid`. */
function groupMembers(pgid: number): number[] {
  const members: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // Fields after the command name: state, parent, process group.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) === pgid) members.push(Number(entry));
    } catch {
      // The process ended while being read.
    }
  }
  return members;
}

/** The most recent picture under the flows' folders since `since`, relative to them. */
function lastArtefact(since: number): string | undefined {
  let newest: { path: string; time: number } | undefined;
  const walk = (dir: string): void => {
    let entries: string[];
    try {
      entries = readdirSync(dir);
    } catch {
      return;
    }
    for (const entry of entries) {
      const path = join(dir, entry);
      const stat = statSync(path, { throwIfNoEntry: false });
      if (!stat) continue;
      if (stat.isDirectory()) walk(path);
      // Pictures name the flow's steps: the last one says how far the flow got.
      else if (entry.endsWith('.png') && stat.mtimeMs >= since && (!newest || stat.mtimeMs > newest.time)) {
        newest = { path, time: stat.mtimeMs };
      }
    }
  };
  walk(artefactsDir);
  return newest && relative(artefactsDir, newest.path);
}

/**
 * Saves the threads' stacks of the group's programs under test (when gdb is installed) and answers
 * a one-line digest: where each program's main thread waits.
 */
async function recordGroupStacks(pgid: number, path: string): Promise<string> {
  const sections: string[] = [];
  const digest: string[] = [];
  for (const pid of groupMembers(pgid)) {
    const executable = executableOf(pid) ?? '';
    if (!/quorix-flow|WebKit/.test(basename(executable))) continue;
    const traced = await run('timeout', ['30', 'gdb', '-p', String(pid), '-batch', '-nx', '-ex', 'thread apply all bt 30']);
    const text = typeof traced.status === 'number' ? traced.stdout : String(traced.status);
    sections.push(`== ${pid} ${executable}\n${text}`);
    const main = text.split(/\n(?=Thread \d+ )/).find((block) => /^Thread 1 /.test(block)) ?? '';
    const frames = [...main.matchAll(/^#\d+\s+(?:0x[0-9a-f]+ in )?(\S+)/gm)].map((m) => m[1]).filter((f) => !f.startsWith('0x')).slice(0, 6);
    if (frames.length) digest.push(`${basename(executable)} main thread: ${frames.join(' < ')}`);
  }
  if (sections.length) writeFileSync(path, sections.join('\n'));
  return digest.join('; ');
}

type Outcome = 'passed' | 'failed' | 'limit';

/** Runs one test file in a process group of its own, ended when the file's limit is spent. */
async function runFile(file: string, env: NodeJS.ProcessEnv, limitSeconds: number): Promise<Outcome> {
  const name = basename(file).replace(/\.test\.ts$/, '');
  const started = Date.now();
  const child = spawn(
    process.execPath,
    [
      // No --test-force-exit: it ends the runner before the JUnit reporter has written its file.
      '--import', 'tsx', '--test', '--test-concurrency=1', `--test-timeout=${testTimeoutSeconds * 1000}`,
      '--test-reporter=spec', '--test-reporter-destination=stdout',
      '--test-reporter=junit', `--test-reporter-destination=${join(resultsDir, `e2e-desktop-${name}.xml`)}`,
      file,
    ],
    { cwd: join(repoRoot, 'e2e'), env, stdio: ['ignore', 'pipe', 'pipe'], detached: true },
  );
  const pgid = child.pid ?? 0;
  // The output goes on to ours; its last lines say which test a file that overran was in.
  const lastLines: string[] = [];
  const keep = (chunk: Buffer): void => {
    for (const line of chunk.toString().split('\n')) if (line.trim()) lastLines.push(line.trim());
    lastLines.splice(0, Math.max(0, lastLines.length - 4));
  };
  child.stdout?.on('data', (chunk: Buffer) => (process.stdout.write(chunk), keep(chunk)));
  child.stderr?.on('data', (chunk: Buffer) => (process.stderr.write(chunk), keep(chunk)));
  const forward = (signal: NodeJS.Signals) => {
    // An interrupted run ends after this file: no further file starts.
    interrupted = true;
    signalGroup(pgid, signal);
  };
  process.on('SIGINT', forward);
  process.on('SIGTERM', forward);
  let overran = false;
  const exited = new Promise<number>((resolve) => child.once('exit', (code) => resolve(code ?? 1)));
  const limit = new Promise<'limit'>((resolve) => {
    const timer = setTimeout(() => resolve('limit'), limitSeconds * 1000);
    void exited.then(() => clearTimeout(timer));
  });
  const first = await Promise.race([exited, limit]);
  if (first === 'limit') {
    overran = true;
    const last = lastArtefact(started);
    const output = lastLines.join(' | ');
    const stacks = await recordGroupStacks(pgid, join(artefactsDir, `${name}-hang-stacks.txt`));
    recordFailure(
      `e2e-desktop-${name}-limit.xml`,
      `${file} finishes within ${limitSeconds} s`,
      [
        `It was ended after ${limitSeconds} s.`,
        last && `Last picture: ${last}.`,
        output && `Last output: ${output}.`,
        stacks && `${stacks}.`,
      ].filter(Boolean).join(' '),
      limitSeconds,
    );
    signalGroup(pgid, 'SIGTERM');
    const killTimer = setTimeout(() => signalGroup(pgid, 'SIGKILL'), 10_000);
    await exited;
    clearTimeout(killTimer);
  }
  // Whatever the file left behind in its group goes with it.
  signalGroup(pgid, 'SIGKILL');
  process.off('SIGINT', forward);
  process.off('SIGTERM', forward);
  console.log(`[e2e] ${file}: ${overran ? 'ended at its limit' : (await exited) === 0 ? 'passed' : 'failed'} after ${Math.round((Date.now() - started) / 1000)} s`);
  return overran ? 'limit' : (await exited) === 0 ? 'passed' : 'failed';
}

/** Set once the run has been asked to stop (Ctrl-C, or the caller's time limit). */
let interrupted = false;

const stack = await startDevstack();
let status = 0;
try {
  const env = { ...process.env, ...handOverEnvironment(stack) };
  const suiteStarted = Date.now();
  for (const [index, file] of files.entries()) {
    const left = budgetSeconds - (Date.now() - suiteStarted) / 1000;
    if (left < 30) {
      const notRun = files.slice(index);
      recordFailure(
        'e2e-desktop-budget.xml',
        'the desktop suite finishes within its budget',
        `The suite's ${budgetSeconds} s were spent; not run for lack of time: ${notRun.join(', ')}.`,
        budgetSeconds,
      );
      status = 1;
      break;
    }
    const outcome = await runFile(file, env, Math.min(fileLimitSeconds, left));
    if (outcome !== 'passed') status = 1;
    if (interrupted) {
      console.log(`[e2e] stopped on request; not run: ${files.slice(index + 1).join(', ') || 'none'}`);
      status = 1;
      break;
    }
  }
} finally {
  await stack.stop();
}
process.exit(status);
