// Builds the benchmark page with the UI's own Vite, serves it on the loopback host under the
// desktop shell's content security policy (so the audio worklet loads as it must in the product)
// and cross-origin isolated (so the page's clock is fine), runs it in Chromium with a fake
// microphone playing a tone, and prints the figures.
//   node drive.mjs
// Environment: QF_BENCH_ROOT, QF_BENCH_SPEECH_URL, QF_BENCH_PAGE_PORT, QF_BENCH_TONE (a WAV file),
// QF_BENCH_WORK (a scratch folder), QF_BENCH_PRESSES (20), QF_BENCH_PAUSE_MS (800),
// QF_BENCH_PACING (a line describing the service's pacing, printed with the figures).
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { formatMs, ratio, summary } from './stats.mjs';

const HERE = import.meta.dirname;

const root = process.env.QF_BENCH_ROOT;
const { chromium } = createRequire(join(root, 'e2e', 'package.json'))('playwright-core');
const pagePort = Number(process.env.QF_BENCH_PAGE_PORT ?? 38350);
const origin = `http://127.0.0.1:${pagePort}`;
const work = process.env.QF_BENCH_WORK;
const presses = Number(process.env.QF_BENCH_PRESSES ?? 20);
const pauseMs = Number(process.env.QF_BENCH_PAUSE_MS ?? 800);

// The shell's production policy (shell/src/app/config.cpp).
const PRODUCTION_CSP =
  "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' " +
  "data: blob:; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval' " +
  "'wasm-unsafe-eval'; connect-src * ws: wss:; worker-src 'self' blob: data:; object-src " +
  "'none';";
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };

async function buildPage(outDir) {
  const vite = await import(join(root, 'ui/node_modules/vite/dist/node/index.js'));
  process.env.VITE_QF_SPEECH_URL = process.env.QF_BENCH_SPEECH_URL;
  await vite.build({
    configFile: false,
    root: join(HERE, 'page'),
    envDir: join(root, 'ui'),
    base: '/',
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, target: 'es2022' },
  });
}

async function serve(folder) {
  const base = normalize(folder + sep);
  const server = createServer((request, response) => {
    void (async () => {
      const path = new URL(request.url ?? '/', origin).pathname;
      if (path === '/favicon.ico') return void response.writeHead(204).end();
      const file = normalize(join(base, path === '/' ? 'index.html' : path));
      try {
        if (!file.startsWith(base)) throw new Error('outside the page folder');
        const body = await readFile(file);
        response.writeHead(200, {
          'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
          'Content-Security-Policy': PRODUCTION_CSP,
          'Cross-Origin-Opener-Policy': 'same-origin',
          'Cross-Origin-Embedder-Policy': 'require-corp',
        });
        response.end(body);
      } catch {
        response.writeHead(404).end();
      }
    })();
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(pagePort, '127.0.0.1', resolve);
  });
  return server;
}

function report(result) {
  const { cold, bare, warm } = result;
  const coldOpen = summary(cold.map((s) => s.socketOpen.fineMs));
  const coldOpenWhole = summary(cold.map((s) => s.socketOpen.ms));
  const created = summary(cold.map((s) => s.socketCreatedMs));
  const openEvent = summary(cold.map((s) => s.openEventMs));
  const bareOpen = summary(bare.map((s) => s.openMs));
  const interim = summary(cold.map((s) => s.firstInterim.fineMs));
  const words = summary(cold.map((s) => s.firstWordsMs));
  const bareWords = summary(bare.map((s) => s.firstWordsMs));
  const final = summary(cold.map((s) => s.firstFinal.fineMs));
  const finalWhole = summary(cold.map((s) => s.firstFinal.ms));
  const bareFinal = summary(bare.map((s) => s.firstFinalMs));
  const resume = summary(warm.map((s) => s.resumeMs));
  const live = summary(warm.map((s) => s.liveStateMs));
  const noOp = summary(warm.map((s) => s.noOpMs));
  const warmWords = summary(warm.map((s) => s.firstWordsMs));

  const row = (label, s, reference, referenceLabel) =>
    console.log(
      `  ${label.padEnd(44)} median ${formatMs(s.median)}  p95 ${formatMs(s.p95)}` +
        (reference ? `   | ${referenceLabel.padEnd(24)} median ${formatMs(reference.median)}  ratio ${ratio(s.median, reference.median)}` : ''),
    );
  const goal = (value, limit) => `${value < limit ? 'met' : 'NOT met'} (median ${formatMs(value)} < ${limit} ms)`;

  console.log(`dictation session in Chromium (fake microphone, 440 Hz tone) against qf-speech at ${process.env.QF_BENCH_SPEECH_URL}`);
  console.log(`  ${process.env.QF_BENCH_PACING}; ${presses} presses per figure after one untimed round; ` +
    `clock: ${result.crossOriginIsolated ? 'fine (cross-origin isolated)' : 'coarsened to 0.1 ms'}`);
  console.log('cold press (full stop between presses; the reference is a bare WebSocket from the same page, interleaved):');
  row('press→socket-open (DictationMetrics)', coldOpen, bareOpen, 'bare socket open');
  console.log(`  ${''.padEnd(44)} as reported (whole ms): median ${formatMs(coldOpenWhole.median)}  p95 ${formatMs(coldOpenWhole.p95)}`);
  row('  of which press→socket created (mic probe)', created);
  row('  press→the socket\'s own "open" event', openEvent, bareOpen, 'bare socket open');
  console.log(`  ${''.padEnd(44)} (the session looks at its socket after sleeps of 50, 100, 150 ... ms, so the mark\n` +
    `  ${''.padEnd(44)}  comes at the first poll after the open: at least the probe plus 50 ms)`);
  row('press→first-interim (DictationMetrics)', interim);
  row('press→first partial with words', words, bareWords, 'bare, tone frames');
  row('press→first-final (DictationMetrics)', final, bareFinal, 'bare, tone frames');
  console.log(`  ${''.padEnd(44)} as reported (whole ms): median ${formatMs(finalWhole.median)}  p95 ${formatMs(finalWhole.p95)}`);
  console.log('warm resume (pause, then resume on the same socket; the reference is a press mark then a call that does nothing):');
  row('press→resumeRecording() true', resume, noOp, 'no-op');
  row('press→recording state true', live, noOp, 'no-op');
  row('press→first partial with words', warmWords);
  console.log('goals:');
  console.log(`  warm resume under 5 ms: ${goal(resume.median, 5)}, p95 ${formatMs(resume.p95)}`);
  console.log(`  cold press→socket-open under 150 ms: ${goal(coldOpen.median, 150)}, p95 ${formatMs(coldOpen.p95)}`);

  const problems = [];
  const extraSockets = cold.filter((s) => s.socketsOpened !== 1).length;
  if (extraSockets) problems.push(`${extraSockets} cold presses did not open exactly one socket (a retry)`);
  const warmSockets = warm.reduce((n, s) => n + s.socketsOpened, 0);
  if (warmSockets) problems.push(`warm resumes opened ${warmSockets} sockets`);
  const earlyInterims = cold.filter((s) => s.firstInterim.fineMs < s.firstWordsMs).length;
  if (earlyInterims) {
    console.log(`note: in ${earlyInterims} of ${cold.length} cold presses "press→first-interim" was reported before any ` +
      'words arrived (the empty partial that clears pending words at connect counts as an interim notice).');
  }
  for (const error of result.errors) problems.push(`session error: ${error}`);
  for (const problem of problems) console.log(`PROBLEM: ${problem}`);
  return problems.length === 0;
}

await buildPage(join(work, 'dist'));
const server = await serve(join(work, 'dist'));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--use-fake-device-for-media-stream',
    '--use-fake-ui-for-media-stream',
    `--use-file-for-fake-audio-capture=${process.env.QF_BENCH_TONE}`,
    '--autoplay-policy=no-user-gesture-required',
  ],
});
try {
  const context = await browser.newContext();
  await context.grantPermissions(['microphone'], { origin });
  const page = await context.newPage();
  const consoleErrors = [];
  page.on('console', (message) => message.type() === 'error' && consoleErrors.push(message.text()));
  page.on('pageerror', (error) => consoleErrors.push(error.message));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.dictationBenchReady === true);
  const result = await page.evaluate(
    (options) => window.dictationBench(options),
    { presses, pauseMs, timeoutMs: 15_000 },
  );
  const sound = report(result);
  for (const line of consoleErrors) console.log(`page console error: ${line}`);
  if (!sound || consoleErrors.length > 0) process.exitCode = 1;
} finally {
  await browser.close();
  server.close();
}
