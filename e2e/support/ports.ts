// Free loopback ports for the services a test starts. QF_E2E_PORTS="first-last" keeps them inside
// a range (for a machine where ports are shared out); without it the system picks them.
import { createServer } from 'node:net';

const handedOut = new Set<number>();

function isFree(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const server = createServer();
    server.once('error', () => resolve(false));
    server.listen({ port, host: '127.0.0.1', exclusive: true }, () => server.close(() => resolve(true)));
  });
}

function systemPort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen({ port: 0, host: '127.0.0.1', exclusive: true }, () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

function configuredRange(): [number, number] | undefined {
  const text = process.env.QF_E2E_PORTS;
  if (!text) return undefined;
  const match = /^(\d+)-(\d+)$/.exec(text.trim());
  if (!match) throw new Error(`QF_E2E_PORTS must look like 24000-24099, got "${text}"`);
  const [first, last] = [Number(match[1]), Number(match[2])];
  if (first < 1024 || last > 65535 || first > last) throw new Error(`QF_E2E_PORTS is not a usable range: ${text}`);
  return [first, last];
}

async function allFree(first: number, span: number): Promise<boolean> {
  for (let port = first; port < first + span; port += 1) {
    if (handedOut.has(port) || !(await isFree(port))) return false;
  }
  return true;
}

/**
 * Returns the first of `span` consecutive free ports (the identity emulator, for one, takes the
 * two ports after its own). A port is handed out once per process.
 */
export async function allocatePorts(span = 1): Promise<number> {
  const range = configuredRange();
  if (range) {
    for (let first = range[0]; first + span - 1 <= range[1]; first += 1) {
      if (await allFree(first, span)) {
        for (let port = first; port < first + span; port += 1) handedOut.add(port);
        return first;
      }
    }
    throw new Error(`No ${span} consecutive free ports left in ${range[0]}-${range[1]}`);
  }
  for (let attempt = 0; attempt < 50; attempt += 1) {
    const first = await systemPort();
    if (first + span - 1 <= 65535 && (await allFree(first, span))) {
      for (let port = first; port < first + span; port += 1) handedOut.add(port);
      return first;
    }
  }
  throw new Error(`Could not find ${span} consecutive free ports`);
}
