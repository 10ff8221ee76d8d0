// The real program under WebDriver: one launch per test, with its own data directory, driven
// through WebKitWebDriver, its output (standard output, standard error and, in automation mode,
// the pages' console) collected in the test's results folder.
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, Capabilities, WebDriver, until, type WebElement } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http';
import { programEnvironment, type Devstack } from './devstack.ts';
import { artefactsDir, programPath } from './paths.ts';
import { childPids, endProcess, executableOf, isRunning, run } from './processes.ts';
import { waitFor, type WaitOptions } from './wait.ts';
import { startWebDriver, type WebDriverService } from './webdriver.ts';
import { captureScreen } from './x11.ts';

export interface LaunchOptions {
  /** Names the test's results folder. */
  name: string;
  /** The services the program is pointed at. */
  devstack?: Devstack;
  /** More environment for the program (it inherits the driver's). */
  env?: Record<string, string>;
  /** Arguments after `--automation`. */
  args?: string[];
  /**
   * The program's data directory, for a test that starts the program again on the same data.
   * The test owns it; without it every launch gets an empty one that is removed at the end.
   */
  dataDir?: string;
}

/** A command's answer as the page receives it: a value, or the shell's one error text. */
export type CommandAnswer = { ok: true; value: unknown } | { ok: false; error: string };

export interface ConsoleMessage {
  level: string;
  /** The message's source when WebKit names one (for example "JS" for an uncaught error). */
  source?: string;
  text: string;
}

/** An event the shell delivered to a page, as recorded by recordEvents(). */
export interface ShellEvent {
  event: string;
  payload: unknown;
}

const consoleLevels = 'LOG|WARN|ERROR|INFO|DEBUG';

// Starts changing a one-pixel, all but invisible marker on every frame (for at most 30 s, until
// window.__qfKeepDrawing() stops it) and answers once the page has drawn two frames.
const KEEP_DRAWING = `
  const done = arguments[0];
  window.__qfKeepDrawing?.();
  const marker = document.createElement('div');
  marker.setAttribute('aria-hidden', 'true');
  marker.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;opacity:0.01';
  document.documentElement.appendChild(marker);
  const until = performance.now() + 30000;
  let frames = 0;
  let running = true;
  window.__qfKeepDrawing = () => { running = false; marker.remove(); delete window.__qfKeepDrawing; };
  const step = () => {
    if (!running) return;
    if (performance.now() > until) { window.__qfKeepDrawing(); return; }
    marker.style.opacity = marker.style.opacity === '0.01' ? '0.02' : '0.01';
    frames += 1;
    if (frames === 2) done(true);
    requestAnimationFrame(step);
  };
  requestAnimationFrame(step);`;

/** Reads WebKit's console lines ("CONSOLE LOG text", "file:1:2: CONSOLE JS ERROR text") from output. */
export function parseConsole(output: string): ConsoleMessage[] {
  const plain = new RegExp(`CONSOLE (${consoleLevels}) (.*)$`);
  const sourced = new RegExp(`CONSOLE ([A-Z][A-Z-]*) (${consoleLevels}) (.*)$`);
  const messages: ConsoleMessage[] = [];
  for (const line of output.split('\n')) {
    const match = plain.exec(line);
    if (match) {
      messages.push({ level: match[1], text: match[2] });
      continue;
    }
    const withSource = sourced.exec(line);
    if (withSource) messages.push({ source: withSource[1], level: withSource[2], text: withSource[3] });
  }
  return messages;
}

export class DesktopApp {
  private shots = 0;

  private constructor(
    readonly driver: WebDriver,
    private readonly service: WebDriverService,
    /** The program's process id. */
    readonly pid: number,
    /** The main window's handle. */
    readonly mainHandle: string,
    readonly capabilities: Capabilities,
    /** This test's results folder. */
    readonly resultsDir: string,
    private readonly dataDir: string,
    private readonly ownsDataDir: boolean,
  ) {}

  static async launch(options: LaunchOptions): Promise<DesktopApp> {
    const resultsDir = join(artefactsDir, options.name);
    rmSync(resultsDir, { recursive: true, force: true });
    mkdirSync(resultsDir, { recursive: true });
    const ownsDataDir = options.dataDir === undefined;
    const dataDir = options.dataDir ?? mkdtempSync(join(tmpdir(), 'qf-e2e-data-'));
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      // Browser storage starts empty for every test.
      QF_DATA_DIR: dataDir,
      // Dictation has a microphone even on a machine without a sound card.
      QF_MOCK_CAPTURE_DEVICES: '1',
      ...(options.devstack ? programEnvironment(options.devstack) : {}),
      ...options.env,
    };
    const service = await startWebDriver(env, join(resultsDir, 'program.log'));
    try {
      const capabilities = new Capabilities();
      capabilities.set('webkitgtk:browserOptions', {
        binary: programPath,
        args: ['--automation', ...(options.args ?? [])],
      });
      const driver = WebDriver.createSession(new Executor(new HttpClient(service.url)), capabilities);
      const session = await driver.getSession();
      const program = realpathSync(programPath);
      const pid = await waitFor('the program to run under the driver', () =>
        childPids(service.process.pid).find((child) => executableOf(child) === program),
      );
      const mainHandle = await driver.getWindowHandle();
      return new DesktopApp(driver, service, pid, mainHandle, session.getCapabilities(), resultsDir, dataDir, ownsDataDir);
    } catch (error) {
      await stopStrays(service);
      await service.stop();
      if (ownsDataDir) rmSync(dataDir, { recursive: true, force: true });
      throw error;
    }
  }

  /** Everything the program (and the driver) wrote so far. */
  output(): string {
    return readFileSync(this.service.process.logPath, 'utf8');
  }

  /** The pages' console messages so far. */
  consoleMessages(): ConsoleMessage[] {
    return parseConsole(this.output());
  }

  /** Waits until the program's output contains `pattern`; returns the matching line. */
  async waitForOutput(pattern: RegExp, options?: WaitOptions): Promise<string> {
    return waitFor(
      `output matching ${pattern}`,
      () => this.output().split('\n').find((line) => pattern.test(line)),
      options,
    );
  }

  /** Calls a shell command from the current window's page, through the page's real bridge. */
  async invoke(command: string, args: Record<string, unknown> = {}): Promise<CommandAnswer> {
    const answer = (await this.driver.executeAsyncScript(
      `const [cmd, args, done] = arguments;
       const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qf;
       if (!handler) { done({ thrown: 'the page has no shell bridge' }); return; }
       handler.postMessage(JSON.stringify({ cmd, args })).then(
         (raw) => done({ raw }),
         (error) => done({ thrown: String(error && error.message ? error.message : error) }));`,
      command,
      args,
    )) as { raw?: unknown; thrown?: string };
    if (answer.thrown !== undefined) throw new Error(`Calling ${command} failed in the page: ${answer.thrown}`);
    if (typeof answer.raw !== 'string') throw new Error(`Unexpected answer to ${command}: ${JSON.stringify(answer.raw)}`);
    const parsed = JSON.parse(answer.raw) as { ok?: unknown; error?: string };
    return typeof parsed.error === 'string' ? { ok: false, error: parsed.error } : { ok: true, value: parsed.ok ?? null };
  }

  /** Like invoke, for a call that must succeed: returns its value or throws its error text. */
  async call(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    const answer = await this.invoke(command, args);
    if (!answer.ok) throw new Error(`${command} failed: ${answer.error}`);
    return answer.value;
  }

  /** Waits for an element of the current window's page. */
  async waitForSelector(css: string, timeoutMs = 15_000): Promise<WebElement> {
    return this.driver.wait(until.elementLocated(By.css(css)), timeoutMs, `no element matches ${css}`);
  }

  /** Waits until the current window's page shows `text`. */
  async waitForText(text: string, options?: WaitOptions): Promise<void> {
    await waitFor(
      `the page to show "${text}"`,
      async () => ((await this.driver.executeScript('return document.body ? document.body.innerText : "";')) as string).includes(text),
      options,
    );
  }

  /**
   * Waits for a window whose page matches, switches to it and returns its handle. A window's
   * page is matched by its address (a pattern) or its document title.
   */
  async switchToWindow(match: { url?: RegExp; title?: string }, options?: WaitOptions): Promise<string> {
    const describe = match.url ? `address ${match.url}` : `title "${match.title}"`;
    return waitFor(
      `a window with ${describe}`,
      async () => {
        for (const handle of await this.driver.getAllWindowHandles()) {
          await this.driver.switchTo().window(handle);
          if (match.url && !match.url.test(await this.driver.getCurrentUrl())) continue;
          if (match.title !== undefined && (await this.driver.getTitle()) !== match.title) continue;
          return handle;
        }
        return undefined;
      },
      options,
    );
  }

  /** Records every shell event that reaches the current window's page from now on. */
  async recordEvents(): Promise<void> {
    const installed = await this.driver.executeScript(
      `const bridge = window.__qfBridge;
       if (!bridge) return false;
       if (!window.__qfRecordedEvents) {
         window.__qfRecordedEvents = [];
         const deliver = bridge.deliver.bind(bridge);
         bridge.deliver = (message) => {
           if (message.kind === 'event') window.__qfRecordedEvents.push({ event: message.event, payload: message.payload });
           deliver(message);
         };
       }
       return true;`,
    );
    if (installed !== true) throw new Error('The page has no shell bridge to record events from');
  }

  /** The events recorded in the current window's page, in order. */
  async recordedEvents(): Promise<ShellEvent[]> {
    return (await this.driver.executeScript('return window.__qfRecordedEvents || [];')) as ShellEvent[];
  }

  /**
   * Saves the current window's page and the whole X screen as numbered PNG files in the test's
   * results folder; returns their paths.
   */
  async screenshot(step: string): Promise<string[]> {
    this.shots += 1;
    const base = join(this.resultsDir, `${String(this.shots).padStart(2, '0')}-${step.replace(/[^a-z0-9-]+/gi, '-')}`);
    const saved: string[] = [];
    // The driver's picture is taken from the next frame the web view draws, and a page with
    // nothing left to draw may never draw one (the picture then never comes). A one-pixel marker
    // changes every frame until the picture is taken, so there is always a next frame.
    await this.driver.executeAsyncScript(KEEP_DRAWING);
    const page = `${base}.page.png`;
    try {
      writeFileSync(page, Buffer.from(await this.driver.takeScreenshot(), 'base64'));
    } finally {
      await this.driver.executeScript('window.__qfKeepDrawing?.();');
    }
    saved.push(page);
    const screen = `${base}.screen.png`;
    await captureScreen(screen);
    saved.push(screen);
    return saved;
  }

  /** Leaves what a failure needs to be understood: pictures, the console and the error. */
  async recordFailure(error: unknown): Promise<void> {
    const problems: string[] = [];
    try {
      await this.screenshot('failure');
    } catch (shotError) {
      problems.push(`screenshot: ${String(shotError)}`);
    }
    const lines = this.consoleMessages().map((m) => `${m.source ? `${m.source} ` : ''}${m.level} ${m.text}`);
    writeFileSync(join(this.resultsDir, 'console.log'), lines.join('\n') + '\n');
    const text = error instanceof Error ? (error.stack ?? error.message) : String(error);
    writeFileSync(join(this.resultsDir, 'failure.txt'), [text, ...problems].join('\n') + '\n');
  }

  /**
   * Ends the session (the driver closes both windows and the program exits as after a close),
   * then the driver. Whatever does not end by itself is ended by its process id.
   */
  async close(): Promise<void> {
    try {
      await Promise.race([
        this.driver.quit(),
        new Promise((_, reject) => setTimeout(() => reject(new Error('ending the session timed out')), 20_000)),
      ]);
    } catch {
      // The program is ended by its id below.
    }
    try {
      await waitFor(`the program (pid ${this.pid}) to exit`, () => !isRunning(this.pid), { timeoutMs: 10_000 });
    } catch (error) {
      await recordStacks(this.pid, join(this.resultsDir, 'exit-hang-stacks.txt'));
      throw error;
    } finally {
      // Every step runs even if one before it fails: a driver left running keeps the test file's
      // connections, and with them the file's process, alive.
      const problems: unknown[] = [];
      for (const step of [
        () => endProcess(this.pid),
        () => stopStrays(this.service),
        () => this.service.stop(),
      ]) {
        await step().catch((error: unknown) => problems.push(error));
      }
      if (this.ownsDataDir) rmSync(this.dataDir, { recursive: true, force: true });
      if (problems.length) throw problems[0];
    }
  }
}

/**
 * Writes the threads' stacks of a program that does not exit, and of its own child processes,
 * when gdb is installed: what it waits for is the first thing to know.
 */
async function recordStacks(pid: number, path: string): Promise<void> {
  const sections: string[] = [];
  for (const target of [pid, ...childPids(pid)]) {
    const traced = await run('timeout', ['30', 'gdb', '-p', String(target), '-batch', '-nx', '-ex', 'thread apply all bt 30']);
    sections.push(`== ${target} ${executableOf(target) ?? ''}\n${typeof traced.status === 'number' ? traced.stdout : String(traced.status)}`);
  }
  writeFileSync(path, sections.join('\n'));
}

/** Ends any program the driver started and left behind. */
async function stopStrays(service: WebDriverService): Promise<void> {
  for (const pid of childPids(service.process.pid)) await endProcess(pid);
}
