// Drives the word-difference page in headless Chromium and prints time and peak memory of the
// product's difference and of the plain whole-table version, measured in the same run.
// Memory is the page process's peak resident size during one call above its size just before
// (the kernel's high-water mark, reset before each call), after a full garbage collection.
//   node drive.mjs <page bundle>
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const root = process.env.QF_BENCH_ROOT;
const { chromium } = createRequire(join(root, 'e2e', 'package.json'))('playwright-core');

const bundle = readFileSync(process.argv[2], 'utf8');
const origin = process.env.QF_BENCH_PAGE_ORIGIN;
const WORDS = Number(process.env.QF_BENCH_WORDS ?? 5000);
const PLACES = Number(process.env.QF_BENCH_PLACES ?? 20);
const ROUNDS = Number(process.env.QF_BENCH_ROUNDS ?? 7);
const PLAIN_ROUNDS = Number(process.env.QF_BENCH_PLAIN_ROUNDS ?? 3);
const GOAL_MS = 50;
const GOAL_MB = 20;

const server = createServer((request, response) => {
  const script = new URL(request.url, origin).pathname === '/page.js';
  // Cross-origin isolation gives the page a fine clock.
  response.writeHead(200, {
    'Content-Type': script ? 'text/javascript' : 'text/html',
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
  });
  response.end(script ? bundle : '<!doctype html><script type="module" src="/page.js"></script>');
});
await new Promise((resolve) => server.listen(Number(new URL(origin).port), '127.0.0.1', resolve));

const status = (pid) => {
  const text = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? NaN);
  return { rss: kib('VmRSS'), peak: kib('VmHWM') };
};

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--js-flags=--expose-gc'],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.wordDiffRun === 'function');
  const setup = await page.evaluate(([words, places]) => window.wordDiffSetup(words, places), [WORDS, PLACES]);

  // The page's own process: the renderer that did the work of the set-up.
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const renderers = processInfo.filter((p) => p.type === 'renderer').sort((x, y) => y.cpuTime - x.cpuTime);
  const pid = renderers[0]?.id;
  let canReset = true;

  /** One call: its time in the page, and the process's peak growth in MiB during it. */
  async function measure(kind) {
    await page.evaluate(() => {
      window.wordDiffRun('optimised'); // Drops the previous result, which a collection then frees.
      window.gc();
      window.gc();
    });
    let before = null;
    if (pid && canReset) {
      try {
        writeFileSync(`/proc/${pid}/clear_refs`, '5'); // Resets the high-water mark to the current size.
        before = status(pid).rss;
      } catch {
        canReset = false;
      }
    }
    const ms = await page.evaluate((k) => window.wordDiffRun(k), kind);
    const peakMiB = before === null ? NaN : (status(pid).peak - before) / 1024;
    return { ms, peakMiB };
  }

  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const rounds = async (kind, count) => {
    await measure(kind); // Warm-up: compiles the code paths.
    const runs = [];
    for (let r = 0; r < count; r += 1) runs.push(await measure(kind));
    return { ms: median(runs.map((r) => r.ms)), peakMiB: median(runs.map((r) => r.peakMiB)), worstMs: Math.max(...runs.map((r) => r.ms)) };
  };

  const optimised = await rounds('optimised', ROUNDS);
  const plain = await rounds('plain', PLAIN_ROUNDS);
  const f = (x, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : 'n/a');
  console.log(`word difference, Chromium ${browser.version()}: ${setup.oldWords} → ${setup.newWords} words ` +
    `(${setup.oldTokens} → ${setup.newTokens} tokens), ${PLACES} places changed; same pieces from both: ${setup.identical ? 'yes' : 'NO'} (${setup.pieces} pieces)`);
  console.log(`  optimised: median ${f(optimised.ms, 2)} ms (worst ${f(optimised.worstMs, 2)} ms over ${ROUNDS}), peak memory +${f(optimised.peakMiB)} MiB`);
  console.log(`  plain:     median ${f(plain.ms, 2)} ms (worst ${f(plain.worstMs, 2)} ms over ${PLAIN_ROUNDS}), peak memory +${f(plain.peakMiB)} MiB`);
  console.log(`  ratios (plain / optimised): time ${f(plain.ms / optimised.ms)}×, memory ${f(plain.peakMiB / Math.max(optimised.peakMiB, 0.1))}×`);
  const timeOk = optimised.ms <= GOAL_MS;
  const memoryOk = optimised.peakMiB <= GOAL_MB;
  console.log(`  goals: ≤ ${GOAL_MS} ms ${timeOk ? 'met' : 'MISSED'}, ≤ ${GOAL_MB} MB ${Number.isFinite(optimised.peakMiB) ? (memoryOk ? 'met' : 'MISSED') : 'not measured (the page process could not be read)'}`);
  if (!setup.identical) process.exitCode = 1;
} finally {
  await browser.close();
  server.close();
}
