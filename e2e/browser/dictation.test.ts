/**
 * The vendor speech session in Chromium against the local speech service, with Chromium's fake
 * microphone playing a tone (speech energy for the service) from a file made by sox. The page is
 * a bare build of the session module, served under the desktop shell's content security policy,
 * so the audio worklet loads exactly as it must in the product.
 *
 * Needs the devstack running (scripts/test-browser starts it); the speech service's port is
 * QF_DEVSTACK_SPEECH_PORT (8020 by default).
 */
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import type { Server } from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { chromium, type Browser, type Page, type WebSocket } from 'playwright-core';
import { serveFolder } from './staticServer.ts';

const run = promisify(execFile);
const root = resolve(import.meta.dirname, '../..');
const speechPort = process.env.QF_DEVSTACK_SPEECH_PORT ?? '8020';
const pagePort = Number(process.env.QF_BROWSER_DICTATION_PORT ?? '18651');

// The shell's production policy (shell/src/app/config.cpp): the worklet must load under it.
const PRODUCTION_CSP =
  "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' " +
  "data: blob:; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval' " +
  "'wasm-unsafe-eval'; connect-src * ws: wss:; worker-src 'self' blob: data:; object-src " +
  "'none';";

let work: string;
let server: Server;
let browser: Browser;

async function buildPage(outDir: string): Promise<void> {
  // The UI's own Vite, so the page is bundled exactly as the product's pages are.
  const vite = (await import(join(root, 'ui/node_modules/vite/dist/node/index.js'))) as {
    build(config: Record<string, unknown>): Promise<unknown>;
  };
  process.env.VITE_QF_SPEECH_URL = `ws://127.0.0.1:${speechPort}/v2/speechapi`;
  await vite.build({
    configFile: false,
    root: join(root, 'e2e/browser/dictationPage'),
    envDir: join(root, 'ui'),
    base: '/',
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, target: 'es2022' },
  });
}

async function eventually(check: () => Promise<boolean>, what: string, timeoutMs = 15_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

interface Notices {
  partials: string[];
  finals: string[];
  states: boolean[];
  errors: string[];
}

const notices = (page: Page) => page.evaluate(() => (window as unknown as { dictation: { notices: Notices } }).dictation.notices);

/** Runs `body` in the page with `window.dictation` as `d`. */
function inPage<T>(page: Page, body: string): Promise<T> {
  return page.evaluate(`(async (d) => { ${body} })(window.dictation)`) as Promise<T>;
}

interface Capture {
  sockets: WebSocket[];
  frames: Array<{ socket: number; bytes: number }>;
}

async function openPage(): Promise<{ page: Page; capture: Capture; consoleErrors: string[] }> {
  const context = await browser.newContext();
  await context.grantPermissions(['microphone'], { origin: `http://127.0.0.1:${pagePort}` });
  const page = await context.newPage();
  const capture: Capture = { sockets: [], frames: [] };
  const consoleErrors: string[] = [];
  page.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text()));
  page.on('pageerror', (e) => consoleErrors.push(e.message));
  page.on('websocket', (socket) => {
    const index = capture.sockets.push(socket) - 1;
    socket.on('framesent', (frame) => {
      if (typeof frame.payload !== 'string') capture.frames.push({ socket: index, bytes: frame.payload.length });
    });
  });
  await page.goto(`http://127.0.0.1:${pagePort}/`);
  await page.waitForFunction(() => (window as unknown as { dictationReady?: boolean }).dictationReady === true);
  return { page, capture, consoleErrors };
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'qf-dictation-'));
  const tone = join(work, 'tone.wav');
  // Thirty seconds of a steady 440 Hz tone at about -13 dBFS: well above the service's speech
  // threshold. Chromium loops the file.
  await run('sox', ['-n', '-r', '48000', '-c', '1', '-b', '16', tone, 'synth', '30', 'sine', '440', 'vol', '0.3']);
  await buildPage(join(work, 'dist'));
  server = await serveFolder(join(work, 'dist'), pagePort, { 'Content-Security-Policy': PRODUCTION_CSP });
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      `--use-file-for-fake-audio-capture=${tone}`,
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
});

after(async () => {
  await browser?.close();
  await new Promise((done) => (server ? server.close(done) : done(undefined)));
  if (work) rmSync(work, { recursive: true, force: true });
});

describe('vendor speech session in Chromium', () => {
  it('a press opens the socket, streams 100 ms PCM frames and turns results into text', async () => {
    const { page, capture, consoleErrors } = await openPage();
    await inPage(page, "await d.service.initialize('browser-user'); await d.service.startRecording(); d.configure('the liver is normal. spleen unremarkable.');");
    await eventually(async () => (await notices(page)).finals.length >= 1, 'a final result');
    const seen = await notices(page);
    assert.ok(seen.partials.some((p) => p.startsWith('the')), `partials: ${JSON.stringify(seen.partials)}`);
    assert.equal(seen.finals[0], 'The liver is normal. ');
    assert.deepEqual(seen.states, [true]);
    assert.equal(capture.sockets.length, 1);
    // Only the address and the key names are compared: the query's values are credentials.
    const [address, query] = capture.sockets[0].url().split('?');
    assert.equal(address, `ws://127.0.0.1:${speechPort}/v2/speechapi`);
    assert.deepEqual(
      query.split('&').map((pair) => pair.split('=')[0]),
      ['content-type', 'accountcode', 'accesskey', 'lmid', 'usertag', 'logintoken', 'noisect', 'otherinfo', 'sourceapp'],
    );
    // 100 ms of 16 kHz 16-bit mono is 3200 bytes; the worklet's blocks make each frame a little
    // more or less. No frame is empty or odd.
    const sizes = capture.frames.map((f) => f.bytes).sort((a, b) => a - b);
    assert.ok(sizes.length >= 5, `frames: ${sizes.length}`);
    assert.ok(sizes.every((n) => n > 0 && n % 2 === 0), `sizes: ${sizes.join(',')}`);
    const median = sizes[Math.floor(sizes.length / 2)];
    assert.ok(median >= 2800 && median <= 3600, `median frame ${median} bytes`);
    await inPage(page, 'await d.service.stopRecording();');
    assert.deepEqual(consoleErrors, []);
    await page.context().close();
  });

  it('a warm pause keeps the socket and sends silence; the resume speaks again on it', async () => {
    const { page, capture } = await openPage();
    await inPage(page, "await d.service.initialize('browser-user'); await d.service.startRecording(); d.configure('one. two. three. four. five. six. seven. eight.');");
    await eventually(async () => (await notices(page)).finals.length >= 1, 'a final result');
    assert.equal(await inPage(page, 'return d.service.pauseRecording();'), true);
    assert.deepEqual(await inPage(page, 'return d.trackEnabled();'), [false]);
    // Words still on their way when the pause came are final after 700 ms of silence (8 frames).
    const framesAtPause = capture.frames.length;
    await eventually(async () => capture.frames.length >= framesAtPause + 8, 'silence to flow while paused');
    const framesLater = capture.frames.length;
    const textAtPause = (await notices(page)).finals.at(-1) ?? '';
    await eventually(async () => capture.frames.length >= framesLater + 5, 'more silence while paused');
    assert.equal((await notices(page)).finals.at(-1) ?? '', textAtPause, 'no words while paused');
    assert.equal(await inPage(page, 'return d.service.resumeRecording();'), true);
    await eventually(async () => ((await notices(page)).finals.at(-1) ?? '').length > textAtPause.length, 'words after the resume');
    assert.equal(capture.sockets.length, 1);
    assert.equal(await inPage(page, 'return d.clientCount();'), 1);
    await inPage(page, 'await d.service.stopRecording();');
    await page.context().close();
  });

  it('the service idle notice ends a paused session; the next start is a cold start', async () => {
    const { page, capture } = await openPage();
    await inPage(page, "await d.service.initialize('browser-user'); await d.service.startRecording();");
    // The microphone's stream comes a moment after the socket; a warm pause needs it.
    await eventually(async () => (await inPage<boolean[]>(page, 'return d.trackEnabled();')).length === 1, 'the microphone stream');
    assert.equal(await inPage(page, 'const paused = d.service.pauseRecording(); d.configureIdle(1000); return paused;'), true);
    const framesAtPause = capture.frames.length;
    try {
      await eventually(async () => capture.sockets[0].isClosed(), 'the service to close the idle session', 30_000);
    } catch (error) {
      const seen = await notices(page);
      throw new Error(
        `${(error as Error).message}: ${capture.frames.length - framesAtPause} frames sent while paused, ` +
          `states ${JSON.stringify(seen.states)}, errors ${JSON.stringify(seen.errors)}`,
      );
    }
    assert.equal(await inPage(page, 'return d.service.canResume();'), false);
    assert.equal(await inPage(page, 'return d.service.resumeRecording();'), false);
    await inPage(page, 'await d.service.startRecording();');
    assert.equal(capture.sockets.length, 2);
    const seen = await notices(page);
    assert.deepEqual(seen.states, [true, false, true]);
    assert.deepEqual(seen.errors, []);
    await inPage(page, 'await d.service.stopRecording();');
    await page.context().close();
  });
});
