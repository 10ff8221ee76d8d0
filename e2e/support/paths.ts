// Where the suite finds the program and the scripts, and where it leaves its results.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.QF_BUILD_DIR ?? join(repoRoot, 'build');
/** The built program under test. */
export const programPath = process.env.QF_E2E_PROGRAM ?? join(buildDir, 'quorix-flow');
export const resultsDir = process.env.QF_RESULTS_DIR ?? join(buildDir, 'test-results');
/** Screenshots and logs of every flow, one folder per test. */
export const artefactsDir = join(resultsDir, 'e2e');
