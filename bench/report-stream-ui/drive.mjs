// Drives the benchmark page in Chromium and prints the figures. The page is served from
// QF_BENCH_PAGE_ORIGIN on the loopback host (a page from elsewhere may not reach loopback
// addresses), so its requests to the backend are ordinary cross-origin requests it allows.
//   node drive.mjs <page bundle>
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const root = process.env.QF_BENCH_ROOT;
const { chromium } = createRequire(join(root, 'e2e', 'package.json'))('playwright-core');

const bundle = readFileSync(process.argv[2], 'utf8');
const origin = process.env.QF_BENCH_PAGE_ORIGIN;
const baseUrl = process.env.QF_BENCH_URL;
const EVENTS = Number(process.env.QF_BENCH_EVENTS ?? 5000);
const ROUNDS = Number(process.env.QF_BENCH_ROUNDS ?? 3);

// An unsigned identity token, which the backend accepts when it runs with --auth-emulator.
const enc = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
const now = Math.floor(Date.now() / 1000);
const token = `${enc({ alg: 'none', typ: 'JWT' })}.${enc({
  iss: 'https://securetoken.google.com/demo-quorix-flow', aud: 'demo-quorix-flow', sub: 'bench-user', iat: now,
  exp: now + 3600, email: 'bench-user@example.test' })}.`;

// A generation stream carries 11 events besides its observation lines: report id, five steps
// (routing, extractor, select_template, macro_match, format_and_store), the shell, observations
// done, impression, done, and the closing "Rest of the visualised structures" line.
// Short statements keep the dictation under the backend's 100,000-character limit.
const ORGANS = ['Liver', 'Spleen', 'Aorta', 'Pancreas'];
const findings = Array.from({ length: EVENTS - 11 }, (_, i) => `${ORGANS[i % ORGANS.length]} is normal.`);
const transcript = `58 year old male. CT abdomen and pelvis with contrast. ${findings.join(' ')}`;

const server = createServer((request, response) => {
  const script = new URL(request.url, origin).pathname === '/page.js';
  // Cross-origin isolation gives the page a fine clock (without it, timings are coarsened to
  // 0.1 ms); the backend's answers are CORS answers, which isolation allows.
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
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run'],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.reportStreamBench === 'function');
  const isolated = await page.evaluate(() => window.crossOriginIsolated);
  const result = await page.evaluate(
    (options) => window.reportStreamBench(options),
    { baseUrl, token, transcript, rounds: ROUNDS },
  );

  const median = (runs, key) => {
    const values = runs.map((r) => r[key]).sort((a, b) => a - b);
    return values[Math.floor(values.length / 2)];
  };
  const worst = (runs, key) => Math.max(...runs.map((r) => r[key]));
  const f = (x, digits = 3) => x.toFixed(digits);
  const { live, replay } = result;
  const all = [...live.service, ...live.reference, ...replay.service, ...replay.reference];
  const events = live.service[0].events;
  const complete = all.every((r) => r.complete && r.ending === 'done' && r.events === events);

  console.log(`generation stream: ${events} events, ${(result.bodyBytes / 1024).toFixed(0)} KiB in ${result.chunksPerBody} chunks; ` +
    `${ROUNDS} rounds per way after a warm-up; every event handled once and in order: ${complete ? 'yes' : 'NO'}`);
  console.log(`live from the backend (no pacing), arrival at the page -> handled (${isolated ? 'fine clock' : 'clock coarsened to 0.1 ms'}):`);
  for (const [name, runs] of [['  service (browser host + dispatch table)', live.service], ['  reference (bare fetch reader)         ', live.reference]]) {
    console.log(`${name}: p50 ${f(median(runs, 'p50Ms'))} ms, p99 ${f(median(runs, 'p99Ms'))} ms (worst round ${f(worst(runs, 'p99Ms'))} ms), ` +
      `max ${f(worst(runs, 'maxMs'))} ms; ${median(runs, 'eventsPerSecond').toFixed(0)} events/s`);
  }
  const addedP99 = median(live.service, 'p99Ms') - median(live.reference, 'p99Ms');
  console.log(`  service adds at p99: ${f(addedP99)} ms (goal < 1 ms); p99 ratio service/reference: ` +
    `${f(median(live.service, 'p99Ms') / median(live.reference, 'p99Ms'), 2)}`);
  console.log(`  live events/s ratio service/reference: ${f(median(live.service, 'eventsPerSecond') / median(live.reference, 'eventsPerSecond'), 2)}`);
  console.log('replayed from memory (the server out of the way), events handled per second:');
  const serviceRate = median(replay.service, 'eventsPerSecond');
  const referenceRate = median(replay.reference, 'eventsPerSecond');
  console.log(`  service ${serviceRate.toFixed(0)} events/s, reference ${referenceRate.toFixed(0)} events/s; ` +
    `ratio ${f(serviceRate / referenceRate, 2)}; goal >= 5000 events/s: ${serviceRate >= 5000 ? 'met' : 'NOT met'}`);
  if (!complete) process.exitCode = 1;
} finally {
  await browser.close();
  server.close();
}
