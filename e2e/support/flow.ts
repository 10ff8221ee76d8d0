// How a desktop test is written: `useDevstack()` once per file, then `desktopTest(name, body)` for
// each flow. Every flow gets a freshly launched program; a failure leaves screenshots, the console
// and the error in the flow's results folder before the program is ended.
import { after, before, test } from 'node:test';
import { handedOverDevstack, startDevstack, type Devstack } from './devstack.ts';
import { DesktopApp, type LaunchOptions } from './desktop.ts';

let devstack: Devstack | undefined;

/**
 * Provides the devstack for this file's flows: the one the suite runner started, or else one of
 * the file's own, stopped after its last flow.
 */
export function useDevstack(): () => Devstack {
  let owned = false;
  before(async () => {
    devstack = handedOverDevstack();
    if (!devstack) {
      devstack = await startDevstack();
      owned = true;
    }
  });
  after(async () => {
    if (owned) await devstack?.stop();
  });
  return () => {
    if (!devstack) throw new Error('useDevstack() must be called at the top of the test file');
    return devstack;
  };
}

/** A flow name as a folder name. */
function slug(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '')
    .slice(0, 80);
}

export interface FlowOptions extends Omit<LaunchOptions, 'name' | 'devstack'> {
  timeoutMs?: number;
}

/** Registers a test that launches the program, runs `body` against it and ends it. */
export function desktopTest(name: string, body: (app: DesktopApp) => Promise<void>, options: FlowOptions = {}): void {
  const { timeoutMs = 120_000, ...launch } = options;
  test(name, { timeout: timeoutMs }, async () => {
    const app = await DesktopApp.launch({ ...launch, name: slug(name), devstack });
    let failed = false;
    try {
      await body(app);
    } catch (error) {
      failed = true;
      await app.recordFailure(error);
      throw error;
    } finally {
      // A flow's own failure is the one to report, not a teardown problem it may have caused.
      await app.close().catch((error: unknown) => {
        if (!failed) throw error;
      });
    }
  });
}
