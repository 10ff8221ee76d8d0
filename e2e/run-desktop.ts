// Runs the desktop end-to-end suite: one devstack for all test files, handed to them through the
// environment, then node's test runner over desktop/*.test.ts, one file at a time (they share the
// X display and its global hot keys). JUnit XML goes to $QF_RESULTS_DIR/e2e-desktop.xml.
import { spawn } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { handOverEnvironment, startDevstack } from './support/devstack.ts';
import { repoRoot, resultsDir } from './support/paths.ts';

const files = process.argv.length > 2
  ? process.argv.slice(2)
  : readdirSync(join(repoRoot, 'e2e', 'desktop')).filter((f) => f.endsWith('.test.ts')).sort().map((f) => join('desktop', f));
mkdirSync(resultsDir, { recursive: true });

const stack = await startDevstack();
let status = 1;
try {
  status = await new Promise<number>((resolve) => {
    const child = spawn(
      process.execPath,
      [
        '--import', 'tsx', '--test', '--test-concurrency=1',
        '--test-reporter=spec', '--test-reporter-destination=stdout',
        '--test-reporter=junit', `--test-reporter-destination=${join(resultsDir, 'e2e-desktop.xml')}`,
        ...files,
      ],
      { cwd: join(repoRoot, 'e2e'), env: { ...process.env, ...handOverEnvironment(stack) }, stdio: 'inherit' },
    );
    const forward = (signal: NodeJS.Signals) => child.kill(signal);
    process.once('SIGINT', forward);
    process.once('SIGTERM', forward);
    child.once('exit', (code) => resolve(code ?? 1));
  });
} finally {
  await stack.stop();
}
process.exit(status);
