// Runs the desktop end-to-end suite: one devstack for all test files, handed to them through the
// environment, then node's test runner over desktop/*.test.ts, one file at a time (they share the
// X display and its global hot keys). JUnit XML goes to $QF_RESULTS_DIR/e2e-desktop.xml.
//
// The suite has a time budget (QF_E2E_DESKTOP_BUDGET_S, default 1800 s): a flow that hangs past
// its own timeout in a way the test runner cannot end (a driver request that never answers, a
// program that never exits, a test file kept alive by an open request) must not hold up
// everything after it. When the budget is spent the
// runner's whole process group is ended and a failed test case says so.
import { spawn } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { handOverEnvironment, startDevstack } from './support/devstack.ts';
import { repoRoot, resultsDir } from './support/paths.ts';

const files = process.argv.length > 2
  ? process.argv.slice(2)
  : readdirSync(join(repoRoot, 'e2e', 'desktop')).filter((f) => f.endsWith('.test.ts')).sort().map((f) => join('desktop', f));
mkdirSync(resultsDir, { recursive: true });

const budgetSeconds = Number(process.env.QF_E2E_DESKTOP_BUDGET_S ?? 1800);

/** Writes the failed test case that reports a spent budget. */
function recordBudgetSpent(): void {
  const message = `The desktop suite did not finish within ${budgetSeconds} s; it was ended.`;
  writeFileSync(
    join(resultsDir, 'e2e-desktop-budget.xml'),
    `<?xml version="1.0" encoding="utf-8"?>\n<testsuites>\n  <testsuite name="desktop suite" tests="1" failures="1">\n` +
      `    <testcase name="the desktop suite finishes within its budget" time="${budgetSeconds}">\n` +
      `      <failure message="${message}"/>\n    </testcase>\n  </testsuite>\n</testsuites>\n`,
  );
  console.error(`[e2e] ${message}`);
}

/** Signals every process of the runner's group; it may already be gone. */
function signalGroup(pid: number, signal: NodeJS.Signals): void {
  try {
    process.kill(-pid, signal);
  } catch {
    // Nothing left to signal.
  }
}

const stack = await startDevstack();
let status = 1;
try {
  status = await new Promise<number>((resolve) => {
    const child = spawn(
      process.execPath,
      [
        // No --test-force-exit: it ends the runner before the JUnit reporter has written its file.
        '--import', 'tsx', '--test', '--test-concurrency=1',
        '--test-reporter=spec', '--test-reporter-destination=stdout',
        '--test-reporter=junit', `--test-reporter-destination=${join(resultsDir, 'e2e-desktop.xml')}`,
        ...files,
      ],
      // Its own process group, so that the budget can end the runner with everything it started.
      { cwd: join(repoRoot, 'e2e'), env: { ...process.env, ...handOverEnvironment(stack) }, stdio: 'inherit', detached: true },
    );
    const pid = child.pid ?? 0;
    const forward = (signal: NodeJS.Signals) => signalGroup(pid, signal);
    process.once('SIGINT', forward);
    process.once('SIGTERM', forward);
    let killTimer: NodeJS.Timeout | undefined;
    const budget = setTimeout(() => {
      recordBudgetSpent();
      signalGroup(pid, 'SIGTERM');
      killTimer = setTimeout(() => signalGroup(pid, 'SIGKILL'), 10_000);
    }, budgetSeconds * 1000);
    child.once('exit', (code) => {
      clearTimeout(budget);
      // Whatever the runner left behind in its group goes with it.
      signalGroup(pid, 'SIGKILL');
      if (killTimer) clearTimeout(killTimer);
      resolve(code ?? 1);
    });
  });
} finally {
  await stack.stop();
}
process.exit(status);
