/**
 * A stand-in for the desktop shell's message handler, for tests: commands are answered by
 * `respond`, and `deliver` plays the shell sending an event or channel message.
 */
import type { ShellMessage } from './types';

export type MockResponder = (cmd: string, args: Record<string, unknown>) => unknown | Promise<unknown>;

export interface MockShell {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  deliver(message: ShellMessage): void;
  uninstall(): void;
}

/** Thrown by a responder to make the mock shell reject the call with `message`. */
export class MockRejection {
  constructor(readonly message: string) {}
}

export function installMockShell(respond: MockResponder): MockShell {
  const calls: MockShell['calls'] = [];
  window.webkit = {
    messageHandlers: {
      qf: {
        async postMessage(message: string) {
          const { cmd, args } = JSON.parse(message) as { cmd: string; args: Record<string, unknown> };
          calls.push({ cmd, args });
          try {
            const result = await respond(cmd, args);
            return JSON.stringify({ ok: result === undefined ? null : result });
          } catch (error) {
            if (error instanceof MockRejection) return JSON.stringify({ error: error.message });
            throw error;
          }
        },
      },
    },
  };
  return {
    calls,
    deliver(message) {
      window.__qfBridge?.deliver(message);
    },
    uninstall() {
      delete window.webkit;
      delete window.__qfBridge;
    },
  };
}
