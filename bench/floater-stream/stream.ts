// A long report streamed into the panel: a requestAnimationFrame recorder in the page measures the
// frame durations while the report streams in and is revealed, and the time from the stream's
// "done" message to the frame that draws the final report text. The same recorder over an equal
// stretch of the idle panel (the finished report on show, nothing streaming) is the reference.
import type { DesktopApp } from '../../e2e/support/desktop.ts';
import type { Devstack } from '../../e2e/support/devstack.ts';
import { waitFor } from '../../e2e/support/wait.ts';
import { pressKeys } from '../../e2e/support/x11.ts';
import { launchWithPanel, ms, percentile, ratio, spread } from './common.ts';
import { frameDurationsCovering } from './frames.ts';

/** How long the report text must stay unchanged after "done" before it counts as final. */
const QUIET_MS = 3_000;

/**
 * A dictation of `sentences` finding sentences: the backend writes one report line per finding
 * sentence, so the report grows with it (about 220 sentences give some 3,000 words). A male
 * patient and a named study keep the pipeline from asking for missing details.
 */
export function longDictation(sentences: number): string {
  const findings = [
    (n: number) => `Segment ${n} of the liver shows homogeneous attenuation without focal lesion.`,
    (n: number) => `A ${n} mm hypodense lesion is seen in the right kidney at level ${n}.`,
    (n: number) => `The spleen is normal in size and attenuation on slice ${n}.`,
    (n: number) => `No free fluid is seen in the pelvis on image ${n}.`,
    (n: number) => `The pancreas shows preserved lobulation and no duct dilatation at level ${n}.`,
    (n: number) => `Small calcification in the left adrenal gland measuring ${n} mm.`,
    (n: number) => `The aorta is of normal calibre with mild wall calcification at level ${n}.`,
    (n: number) => `Bowel loops are unremarkable without wall thickening in region ${n}.`,
  ];
  const lines = ['CT abdomen.', 'Male patient, 54 years old.'];
  for (let i = 0; i < sentences; i += 1) lines.push(findings[i % findings.length](i + 1));
  return lines.join(' ');
}

// The page's recorder: every animation frame's start time and duration, and the frames at which
// the report's text changed (read only on frames after a DOM mutation). The bridge's deliver
// function is wrapped to note the first stream message and the one that ends it ("done"), and the
// time the page spent handling each message. A timer that asks to run every 10 ms notes how late
// it ran: a late timer means the page's main thread was busy, an idle thread with few frames means
// the web view did not ask for them.
const INSTALL_RECORDER = `
  const bench = (window.__qfBench = { frames: [], changes: [], firstMessage: null, done: null, messages: 0, types: {}, running: true, handling: [], late: [] });
  let due = performance.now() + 10;
  const probe = () => {
    const now = performance.now();
    if (bench.running) bench.late.push([now, Math.max(0, now - due)]);
    due = now + 10;
    setTimeout(probe, 10);
  };
  setTimeout(probe, 10);
  const reportText = () => { const e = document.querySelector('.qf-report-scroll'); return e ? e.textContent : ''; };
  let dirty = true, lastText = null, last = null;
  new MutationObserver(() => { dirty = true; }).observe(document.body, { childList: true, subtree: true, characterData: true });
  const tick = (ts) => {
    // Every frame is noted, the first too: a stretch may begin before it and end at it.
    if (bench.running) bench.frames.push([ts, last === null ? 0 : ts - last]);
    last = ts;
    if (dirty) {
      dirty = false;
      const text = reportText();
      if (text !== lastText) { lastText = text; bench.changes.push([ts, text.length]); }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const bridge = window.__qfBridge;
  if (!bridge) return false;
  // When the page asks the shell for report mode (the window grows to the monitor's size).
  const shell = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qf;
  if (shell) {
    const post = shell.postMessage.bind(shell);
    shell.postMessage = (text) => {
      if (bench.reportMode === undefined && /"cmd":"set_floater_report_mode"/.test(text) && /"enabled":true/.test(text)) bench.reportMode = performance.now();
      return post(text);
    };
  }
  const deliver = bridge.deliver.bind(bridge);
  bridge.deliver = (message) => {
    if (message && message.kind === 'channel') {
      const now = performance.now();
      bench.messages += 1;
      if (bench.firstMessage === null) bench.firstMessage = now;
      const payload = message.payload;
      const text = typeof payload === 'string' ? payload : JSON.stringify(payload);
      // A message is one event of the stream: { event, data }.
      const type = payload && typeof payload === 'object' && typeof payload.event === 'string' ? payload.event : '?';
      bench.types[type] = (bench.types[type] || 0) + 1;
      if (bench.done === null && (type === 'done' || /"(event|type)" *: *"done"/.test(text))) bench.done = now;
    }
    const started = performance.now();
    deliver(message);
    if (message && message.kind === 'channel') bench.handling.push(performance.now() - started);
  };
  return true;`;

interface Recorded {
  frames: [number, number][];
  /** When the page asked for report mode, if it did after the recorder was installed. */
  reportMode?: number;
  changes: [number, number][];
  firstMessage: number | null;
  done: number | null;
  messages: number;
  types: Record<string, number>;
  /** Milliseconds the page spent in each stream message's delivery. */
  handling: number[];
  /** [time, how late the 10 ms timer ran]. */
  late: [number, number][];
}

const recorded = (app: DesktopApp) => app.driver.executeScript('return window.__qfBench;') as Promise<Recorded>;

/**
 * The frames around entering report mode with nothing streaming: the shell is asked to leave report
 * mode and, once the window has settled at the panel's size, to enter it again. Answers the frame
 * durations covering the `coverMs` after the request.
 */
async function reportModeSwitchFrames(app: DesktopApp, coverMs: number): Promise<number[]> {
  await app.call('set_floater_report_mode', { enabled: false });
  await new Promise((resolve) => setTimeout(resolve, 500));
  const { starts, askedAt } = (await app.driver.executeAsyncScript(
    `const [coverMs, finish] = arguments;
     const starts = [];
     let recording = true;
     const tick = (ts) => { starts.push(ts); if (recording) requestAnimationFrame(tick); };
     requestAnimationFrame(tick);
     // Two frames first, so the stretch has a frame before it.
     requestAnimationFrame(() => requestAnimationFrame(() => {
       const askedAt = performance.now();
       window.webkit.messageHandlers.qf.postMessage(JSON.stringify({ cmd: 'set_floater_report_mode', args: { enabled: true } }));
       setTimeout(() => { recording = false; finish({ starts, askedAt }); }, coverMs + 200);
     }));`,
    coverMs,
  )) as { starts: number[]; askedAt: number };
  return frameDurationsCovering(starts, askedAt, askedAt + coverMs);
}

/** Puts `text` into the dictation bubble the way a paste does (an input event on the field). */
async function pasteIntoBubble(app: DesktopApp, text: string): Promise<void> {
  const ok = await app.driver.executeScript(
    `const field = document.querySelector('.qf-bubble [role="textbox"]');
     if (!field) return false;
     field.focus();
     return document.execCommand('insertText', false, arguments[0]);`,
    text,
  );
  if (ok !== true) throw new Error('Could not put the dictation into the panel');
  await waitFor('the Generate button to be enabled', async () =>
    (await app.driver.executeScript('const b = document.querySelector(".qf-ctl-generate"); return b !== null && !b.disabled;')) === true,
  );
}

/** The durations of the frames that cover [from, to], the frames that span its edges included. */
const durationsCovering = (frames: [number, number][], from: number, to: number) =>
  frameDurationsCovering(
    frames.map(([start]) => start),
    from,
    to,
  );

export async function streamBench(stack: Devstack, sentences: number, label: string): Promise<void> {
  const app = await launchWithPanel(`bench-floater-stream-${label}`, stack);
  try {
    // A click on the ready pill expands the panel.
    await (await app.waitForSelector('.collapsed-pill')).click();
    await waitFor('the panel expanded', async () => (await app.driver.executeScript('return document.querySelector("[data-mode=expanded]") !== null;')) === true);
    const dictation = longDictation(sentences);
    await pasteIntoBubble(app, dictation);
    if ((await app.driver.executeScript(INSTALL_RECORDER)) !== true) throw new Error('The page has no shell bridge');

    const pressedAt = (await app.driver.executeScript('return performance.now();')) as number;
    await pressKeys('alt+c');
    const done = await waitFor('the stream to say done', async () => (await recorded(app)).done, { timeoutMs: 120_000, intervalMs: 200 });
    // The final text is the one that stays: wait until the report text has not changed for a while.
    await waitFor(
      'the report text to settle',
      async () => {
        const r = await recorded(app);
        const lastChange = r.changes[r.changes.length - 1][0];
        const now = (await app.driver.executeScript('return performance.now();')) as number;
        return lastChange > done && now - lastChange > QUIET_MS;
      },
      { timeoutMs: 180_000, intervalMs: 250 },
    );
    const run = await recorded(app);
    const finalDrawn = run.changes[run.changes.length - 1][0];
    const first = run.firstMessage ?? done;
    const streaming = durationsCovering(run.frames, first, finalDrawn);
    const stretchMs = finalDrawn - first;

    // The reference: the same recorder over an equal stretch with nothing streaming.
    const idleFrom = (await app.driver.executeScript('return performance.now();')) as number;
    await new Promise((resolve) => setTimeout(resolve, stretchMs));
    const idleTo = (await app.driver.executeScript('window.__qfBench.running = false; return performance.now();')) as number;
    const idle = durationsCovering((await recorded(app)).frames, idleFrom, idleTo);

    // Entering report mode by itself, over as long as it lay before the first message (at least 200 ms).
    const switchMs = Math.max(200, run.reportMode !== undefined ? first - run.reportMode : 0);
    const switching = await reportModeSwitchFrames(app, switchMs);

    // Line by line from the text of each block: lines out of view are not laid out, and innerText leaves them out.
    const report = (await app.driver.executeScript(
      'return [...document.querySelectorAll(".qf-report-body > *")].map((block) => block.textContent).join("\\n");',
    )) as string;
    const words = report.split(/\s+/).filter((w) => w !== '').length;
    const lines = (await app.driver.executeScript('return document.querySelectorAll(".report-body-line").length;')) as number;
    const { late, handling } = await recorded(app);
    const lateness = (from: number, to: number) => late.filter(([at]) => at >= from && at <= to).map(([, by]) => by);
    const longFrames = (values: number[]) => values.filter((d) => d > 16).length;
    const missed = (values: number[]) => values.filter((d) => d > 25).length;

    console.log(`\n[stream ${label}] dictation ${dictation.split(/\s+/).length} words, ${sentences} finding sentences; report drawn: ${words} words, ${lines} body lines`);
    console.log(`  stream: ${run.messages} channel messages (${Object.entries(run.types).map(([t, n]) => `${t} ${n}`).join(', ')}); Alt+C sent → first message ${ms(first - pressedAt)}`);
    console.log(`  first message → done ${ms(done - first)}; first message → final text drawn ${ms(stretchMs)}`);
    console.log(`  streaming: ${streaming.length} frames; durations ${spread(streaming)}; ${longFrames(streaming)} frames > 16 ms (${spread(streaming.filter((d) => d > 16))}); ${missed(streaming)} frames > 25 ms (a display refresh missed)`);
    const entered = run.reportMode !== undefined ? `report mode asked for ${ms(first - run.reportMode)} before the first message` : 'report mode not seen';
    console.log(`  ${entered}; entering report mode alone (nothing streaming), ${ms(switchMs)} after asking: ${switching.length} frames; durations ${spread(switching)}; ${longFrames(switching)} frames > 16 ms`);
    console.log(`  idle (same length): ${idle.length} frames; durations ${spread(idle)}; ${longFrames(idle)} frames > 16 ms; ${missed(idle)} frames > 25 ms`);
    const handled = handling.reduce((sum, d) => sum + d, 0);
    console.log(`  break-down: page time in stream message delivery ${ms(handled)} in all, longest ${ms(Math.max(0, ...handling))}`);
    console.log(`  break-down: 10 ms timer lateness (main thread busy) streaming ${spread(lateness(first, finalDrawn))}; idle ${spread(lateness(idleFrom, idleTo))}`);
    console.log(`  p95 frame streaming / idle: ${ratio(percentile(streaming, 95), percentile(idle, 95))}   (goal: p95 frame ≤ 16 ms while streaming)`);
    console.log(`  done → final text drawn: ${ms(finalDrawn - done)}   (goal: ≤ 100 ms)`);
  } catch (error) {
    await app.recordFailure(error);
    throw error;
  } finally {
    await app.close();
  }
}
