// WebKitGTK's WebDriver service (Debian's webkit2gtk-driver), started on a free loopback port. It
// launches the program for each session and passes its own environment on to it.
import { allocatePorts } from './ports.ts';
import { endProcess, startProcess, type StartedProcess } from './processes.ts';
import { waitFor } from './wait.ts';

export const driverBinary = process.env.QF_E2E_WEBDRIVER ?? 'WebKitWebDriver';

export interface WebDriverService {
  readonly url: string;
  readonly process: StartedProcess;
  stop(): Promise<void>;
}

export async function startWebDriver(env: NodeJS.ProcessEnv, logPath: string): Promise<WebDriverService> {
  const port = await allocatePorts();
  const started = startProcess(driverBinary, [`--port=${port}`, '--host=127.0.0.1'], { env, logPath });
  const url = `http://127.0.0.1:${port}`;
  let ended: number | string | undefined;
  void started.exited.then((status) => (ended = status));
  try {
    await waitFor(`${driverBinary} to answer on ${url}`, async () => {
      if (ended !== undefined) throw new Error(`${driverBinary} ended with ${ended}`);
      const response = await fetch(`${url}/status`);
      const body = (await response.json()) as { value?: { ready?: boolean } };
      return body.value?.ready === true;
    });
  } catch (error) {
    await endProcess(started.pid);
    throw error;
  }
  return {
    url,
    process: started,
    stop: () => endProcess(started.pid),
  };
}
