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

/**
 * WebKit's GStreamer capture teardown can deadlock the web process while a microphone stream is
 * stopped (WebDriver then deletes the session with this reason). It is not this program's fault and
 * it is rare, so a flow that meets it runs once more on a fresh program; the first attempt's
 * screenshots and console stay in its own results folder.
 */
const WEB_PROCESS_HANG = /page crash or hang/;

function isWebProcessHang(error: unknown): boolean {
  return error instanceof Error && WEB_PROCESS_HANG.test(`${error.name} ${error.message}`);
}

/** A flow's failure after which the driver had lost the page to a web process hang. */
class WebProcessHang extends Error {
  constructor(readonly failure: unknown) {
    super(`the web process hung: ${failure instanceof Error ? failure.message || failure.name : String(failure)}`);
  }
}

/** Launches the program, runs `body` against it and ends it. */
async function runOnce(name: string, launch: Omit<FlowOptions, 'timeoutMs'>, body: (app: DesktopApp) => Promise<void>): Promise<void> {
  const app = await DesktopApp.launch({ ...launch, name, devstack });
  let failed = false;
  try {
    await body(app);
  } catch (error) {
    failed = true;
    await app.recordFailure(error);
    // The failing call's own error does not always carry the reason; the session's next answer does.
    const hung = isWebProcessHang(error) || (await app.driver.getTitle().then(() => false, isWebProcessHang));
    throw hung ? new WebProcessHang(error) : error;
  } finally {
    // A flow's own failure is the one to report, not a teardown problem it may have caused.
    await app.close().catch((error: unknown) => {
      if (!failed) throw error;
    });
  }
}

/** Registers a test that launches the program, runs `body` against it and ends it. */
export function desktopTest(name: string, body: (app: DesktopApp) => Promise<void>, options: FlowOptions = {}): void {
  const { timeoutMs = 120_000, ...launch } = options;
  // Room for the one repeat after a web process hang.
  test(name, { timeout: timeoutMs * 2 }, async () => {
    try {
      await runOnce(slug(name), launch, body);
    } catch (error) {
      if (!(error instanceof WebProcessHang)) throw error;
      console.warn(`[e2e] "${name}": ${error.message}; running the flow once more on a fresh program`);
      try {
        await runOnce(`${slug(name)}-repeat`, launch, body);
      } catch (again) {
        throw again instanceof WebProcessHang ? again.failure : again;
      }
    }
  });
}
