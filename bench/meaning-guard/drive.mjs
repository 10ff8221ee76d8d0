// Drives the meaning-guard page in headless Chromium and prints the guard's time against the
// copy's formatting of the same report, measured in the same run.
//   node drive.mjs <page bundle>
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const root = process.env.QF_BENCH_ROOT;
const { chromium } = createRequire(join(root, 'e2e', 'package.json'))('playwright-core');

const bundle = readFileSync(process.argv[2], 'utf8');
const origin = process.env.QF_BENCH_PAGE_ORIGIN;
const WORDS = Number(process.env.QF_BENCH_WORDS ?? 3000);
const PLACES = Number(process.env.QF_BENCH_PLACES ?? 10);
const ROUNDS = Number(process.env.QF_BENCH_ROUNDS ?? 15);
const GOAL_MS = 5;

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

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.guardRun === 'function');
  const setup = await page.evaluate(([words, places]) => window.guardSetup(words, places), [WORDS, PLACES]);

  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const rounds = async (kind) => {
    await page.evaluate((k) => window.guardRun(k), kind); // Warm-up: compiles the code paths.
    const runs = [];
    for (let r = 0; r < ROUNDS; r += 1) runs.push(await page.evaluate((k) => window.guardRun(k), kind));
    return { ms: median(runs), worst: Math.max(...runs) };
  };
  const guard = await rounds('guard');
  const edit = await rounds('edit');
  const first = await rounds('first');
  const reference = await rounds('reference');
  const f = (x, d = 2) => (Number.isFinite(x) ? x.toFixed(d) : 'n/a');
  console.log(`meaning-change guard, Chromium ${browser.version()}: report ${setup.reportWords} words, dictation ${setup.dictationWords} words, ` +
    `${setup.planted} changes planted, ${setup.found} found; findings on the faithful report: ${setup.faithfulFindings}`);
  console.log(`  guard, same report again:  median ${f(guard.ms)} ms (worst ${f(guard.worst)} ms over ${ROUNDS})`);
  console.log(`  guard, one line edited:    median ${f(edit.ms)} ms (worst ${f(edit.worst)} ms over ${ROUNDS})`);
  // A report that arrives or opens is read for the first time: the same goal holds for it.
  console.log(`  guard, nothing read before: median ${f(first.ms)} ms (worst ${f(first.worst)} ms over ${ROUNDS}); goal ≤ ${GOAL_MS} ms ${first.ms <= GOAL_MS ? 'met' : 'MISSED'}`);
  console.log(`  reference (copy's format): median ${f(reference.ms)} ms (worst ${f(reference.worst)} ms over ${ROUNDS})`);
  console.log(`  ratio (one line edited / reference): ${f(edit.ms / reference.ms, 1)}×`);
  // The guard runs on every change of the report: the goal is for a run after a one-line edit.
  console.log(`  goal (one line edited): ≤ ${GOAL_MS} ms ${edit.ms <= GOAL_MS ? 'met' : 'MISSED'}`);
  if (setup.found !== setup.planted || setup.faithfulFindings !== 0) process.exitCode = 1;
} finally {
  await browser.close();
  server.close();
}
