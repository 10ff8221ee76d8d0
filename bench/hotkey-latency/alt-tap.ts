// Alt double tap → recording indicator drawn, in the real program with the panel collapsed and
// another X client focused. The key's arrival is taken from a second X client (xev) that watches
// the focused window: the time its line for the second Alt release reaches this process, on this
// process's monotonic clock, is the start. The page notes the first animation frame after the
// recording indicator appeared (a MutationObserver, then requestAnimationFrame); its clock is
// mapped onto ours by the round trip of a WebDriver call (the fastest of several, its half the
// uncertainty). Reference: the same two taps sent through the page's own event path (the shell's
// event emitter, from the page), timed on the page's clock alone.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import type { DesktopApp } from '../../e2e/support/desktop.ts';
import type { Devstack } from '../../e2e/support/devstack.ts';
import { endProcess, run, startProcess } from '../../e2e/support/processes.ts';
import { waitFor } from '../../e2e/support/wait.ts';
import { focusWindow, windowsNamed } from '../../e2e/support/x11.ts';
import { launchWithPanel, ms, percentile, ratio, spread } from '../floater-stream/common.ts';

/** The recording indicator: the collapsed pill's flag, or the expanded panel's recording control. */
const INDICATOR = '.collapsed-pill[data-recording="true"], .qf-ctl-rec';

// Answers false when the indicator already shows; otherwise notes when it appears and the start
// of the first animation frame after that.
const WATCH = `
  const indicator = arguments[0];
  if (document.querySelector(indicator)) return false;
  const tap = (window.__qfTap = { seen: null, drawn: null, sent: null });
  const observer = new MutationObserver(() => {
    if (tap.seen !== null || !document.querySelector(indicator)) return;
    tap.seen = performance.now();
    observer.disconnect();
    requestAnimationFrame(() => { tap.drawn = performance.now(); });
  });
  observer.observe(document.body, { subtree: true, childList: true, attributes: true });
  return true;`;

// One tap through the page's own event path: the shell emits it back to every page.
const EMIT_TAP = `window.webkit.messageHandlers.qf.postMessage(JSON.stringify({ cmd: 'core:event|emit', args: { event: 'floater-option-tap', payload: null } }));`;

/** This process's clock minus the system's monotonic clock (the shell's `g_get_monotonic_time`). */
const monotonicOffset = () => performance.now() - Number(process.hrtime.bigint()) / 1e6;

interface KeyWatch {
  /** Our monotonic time of each Alt release the watched window received. */
  releases: number[];
  /**
   * The X server's time of each Alt release made while Alt was down (its state holds Mod1), on
   * this process's clock. xdotool's XTEST taps also bring the window a KeyRelease with the next
   * press's time and no Mod1, before that press: `releases` counts those too, so its second entry
   * after a double tap is the first tap's own release. These are the real releases only.
   */
  realReleases: number[];
  stop(): Promise<void>;
}

/** Watches key events delivered to window `id` through xev on its own X connection. */
function watchAltReleases(id: number): KeyWatch {
  const child = spawn('stdbuf', ['-oL', 'xev', '-id', String(id), '-event', 'keyboard'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const releases: number[] = [];
  const realReleases: number[] = [];
  let pending = '';
  let releaseAt: number | null = null;
  // The release being read: its server time, then whether its state holds Mod1 (0x8).
  let release: { time: number | null; mod1: boolean } | null = null;
  child.stdout.on('data', (chunk: Buffer) => {
    const at = performance.now();
    pending += chunk.toString();
    const lines = pending.split('\n');
    pending = lines.pop() ?? '';
    for (const line of lines) {
      // An event is a block of lines: its kind first, the key's name two lines later.
      if (line.startsWith('KeyRelease event')) {
        releaseAt = at;
        release = { time: null, mod1: false };
      } else if (line.startsWith('KeyPress event')) {
        releaseAt = null;
        release = null;
      } else if (release !== null && release.time === null && /\btime (\d+),/.test(line)) {
        release.time = Number(/\btime (\d+),/.exec(line)![1]);
      }
      if (releaseAt !== null && release !== null && /^\s*state 0x([0-9a-f]+),/.test(line)) {
        release.mod1 = (parseInt(/state 0x([0-9a-f]+),/.exec(line)![1], 16) & 0x8) !== 0;
      }
      if (releaseAt !== null && /keysym 0x[0-9a-f]+, Alt_L\)/.test(line)) {
        releases.push(releaseAt);
        // The X server's clock is the system's monotonic clock (as the shell's own key timing shows).
        if (release?.mod1 && release.time !== null) realReleases.push(release.time + monotonicOffset());
        releaseAt = null;
        release = null;
      }
    }
  });
  return { releases, realReleases, stop: () => endProcess(child.pid!) };
}

/** The page's clock minus ours, from the WebDriver round trip that took least time. */
async function clockOffset(app: DesktopApp): Promise<{ offset: number; uncertainty: number }> {
  let best = { offset: 0, uncertainty: Number.POSITIVE_INFINITY };
  for (let i = 0; i < 7; i += 1) {
    const before = performance.now();
    const page = (await app.driver.executeScript('return performance.now();')) as number;
    const after = performance.now();
    if ((after - before) / 2 < best.uncertainty) best = { offset: page - (before + after) / 2, uncertainty: (after - before) / 2 };
  }
  return best;
}

/**
 * With QF_KEY_TIMING=1 the shell logs, on the monotonic clock, when it read each raw key event and
 * when it sent each Option tap to the pages. Answers, for the last Alt release and floater tap
 * after `from` (this process's clock), those two times on this process's clock.
 */
function shellTimes(app: DesktopApp, from: number): { read: number; sent: number } | null {
  const offset = monotonicOffset();
  const times = (pattern: RegExp) =>
    app
      .output()
      .split('\n')
      .map((line) => pattern.exec(line))
      .filter((match): match is RegExpExecArray => match !== null)
      .map((match) => Number(match[1]) + offset)
      .filter((at) => at >= from);
  const read = times(/^\[key-timing\] raw key \d+ release: server \d+ ms, read ([\d.]+) ms/);
  const sent = times(/^\[key-timing\] deliver option tap to floater: ([\d.]+) ms/);
  return read.length > 0 && sent.length > 0 ? { read: read[read.length - 1], sent: sent[sent.length - 1] } : null;
}

const pageValue = async <T>(app: DesktopApp, script: string, ...args: unknown[]) => (await app.driver.executeScript(script, ...args)) as T;

async function watchIndicator(app: DesktopApp): Promise<void> {
  if (!(await pageValue<boolean>(app, WATCH, INDICATOR))) throw new Error('The recording indicator shows before the taps');
}

const drawnAt = (app: DesktopApp) =>
  waitFor('the recording indicator drawn', () => pageValue<number | null>(app, 'return window.__qfTap.drawn;'), { timeoutMs: 20_000, intervalMs: 20 });

/** Stops dictation with `stop`, then collapses the panel through its Minimize button. */
async function stopAndCollapse(app: DesktopApp, stop: () => Promise<unknown>): Promise<void> {
  await stop();
  await waitFor('dictation to stop', async () => !(await pageValue<boolean>(app, 'return document.querySelector(arguments[0]) !== null;', INDICATOR)));
  await pageValue(app, 'const b = document.querySelector(\'button[aria-label="Minimize"]\'); if (b) b.click(); return true;');
  await waitFor('the collapsed pill', () => pageValue<boolean>(app, 'return document.querySelector(\'.collapsed-pill[data-recording="false"]\') !== null;'));
}

export async function altTapBench(stack: Devstack, rounds: number): Promise<void> {
  console.log(
    '\nAlt tap: panel collapsed, an xmessage window focused; `xdotool key --delay 120 Alt_L Alt_L` starts dictation.\n' +
      'Start = the X server time of the second tap\'s Alt release, as xev (its own X connection, watching the\n' +
      'focused window) reports it; end = the first animation frame after the recording indicator appeared\n' +
      `(${INDICATOR}), mapped onto this process's clock by the fastest of 7 WebDriver round trips.\n` +
      'One Alt tap stops, Minimize collapses, between rounds. Reference: two taps emitted from the page\n' +
      'through the shell\'s event path, 120 ms apart, timed from the second emit on the page clock.\n' +
      'Round 0 (a cold start of the speech session) is shown apart; rounds alternate key / reference.',
  );
  const app = await launchWithPanel('bench-alt-tap', stack);
  const other = startProcess('xmessage', ['-title', 'Bench reporting system', '-geometry', '+40+40', 'Worklist'], {
    logPath: join(app.resultsDir, 'xmessage.log'),
  });
  let keys: KeyWatch | undefined;
  try {
    await waitFor('the collapsed pill', () => pageValue<boolean>(app, 'return document.querySelector(\'.collapsed-pill[data-recording="false"]\') !== null;'));
    const [win] = await waitFor('the other client window', async () => {
      const ids = await windowsNamed('Bench reporting system');
      return ids.length > 0 ? ids : undefined;
    });
    keys = watchAltReleases(win);
    const watch = keys;

    const keyRound = async () => {
      await focusWindow(win);
      await watchIndicator(app);
      const clock = await clockOffset(app);
      const seen = watch.releases.length;
      const seenReal = watch.realReleases.length;
      await run('xdotool', ['key', '--delay', '120', 'Alt_L', 'Alt_L']);
      const returned = performance.now();
      const released = await waitFor('xev to report the second Alt release', () => (watch.releases.length >= seen + 2 ? watch.releases[seen + 1] : undefined));
      const drawn = await drawnAt(app);
      const realSecond = await waitFor('xev to report the second real Alt release', () =>
        watch.realReleases.length >= seenReal + 2 ? watch.realReleases[seenReal + 1] : undefined,
      );
      const shell = process.env.QF_KEY_TIMING ? shellTimes(app, released - 1_000) : null;
      await stopAndCollapse(app, () => run('xdotool', ['key', 'Alt_L']));
      return {
        latency: drawn - (released + clock.offset),
        fromSecondRelease: drawn - (realSecond + clock.offset),
        uncertainty: clock.uncertainty,
        xdotoolLag: returned - released,
        // xev's report → the shell read the raw event; → the shell sent the tap; → the indicator drawn.
        steps: shell ? [shell.read - released, shell.sent - shell.read, drawn - clock.offset - shell.sent] : null,
      };
    };
    const referenceRound = async () => {
      await watchIndicator(app);
      await app.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         ${EMIT_TAP}
         setTimeout(() => { window.__qfTap.sent = performance.now(); ${EMIT_TAP} done(true); }, 120);`,
      );
      const drawn = await drawnAt(app);
      const sent = await pageValue<number>(app, 'return window.__qfTap.sent;');
      await stopAndCollapse(app, () => pageValue(app, EMIT_TAP));
      return drawn - sent;
    };

    const cold = await keyRound();
    const key: number[] = [];
    const reference: number[] = [];
    const uncertainty: number[] = [];
    const lag: number[] = [];
    const steps: number[][] = [[], [], []];
    const fromSecond: number[] = [];
    for (let i = 0; i < rounds; i += 1) {
      const round = await keyRound();
      round.steps?.forEach((value, step) => steps[step].push(value));
      fromSecond.push(round.fromSecondRelease);
      key.push(round.latency);
      uncertainty.push(round.uncertainty);
      lag.push(round.xdotoolLag);
      reference.push(await referenceRound());
    }
    console.log(`  round 0 (cold start): ${ms(cold.fromSecondRelease)}`);
    console.log(`  Alt double tap (second release) → indicator drawn (${fromSecond.length} rounds): ${spread(fromSecond)}   (goal: p95 ≤ 50 ms)`);
    console.log(`  clock mapping uncertainty (half the round trip): ${spread(uncertainty)}`);
    console.log(`  xdotool returned after xev saw the release by: ${spread(lag)} (why its return is not used as the start)`);
    console.log(`  from the second release xev lists, which is the first tap's own (see KeyWatch): ${spread(key)}`);
    if (steps[0].length > 0) {
      console.log(`  break-down (QF_KEY_TIMING): xev's report → shell read the raw release: ${spread(steps[0])}`);
      console.log(`  break-down: shell read → tap sent to the page: ${spread(steps[1])}`);
      console.log(`  break-down: tap sent → indicator drawn: ${spread(steps[2])}`);
    }
    console.log(`  reference, page event path → indicator drawn (${reference.length} rounds): ${spread(reference)}`);
    console.log(`  ratio key / reference: p50 ${ratio(percentile(fromSecond, 50), percentile(reference, 50))}, p95 ${ratio(percentile(fromSecond, 95), percentile(reference, 95))}`);
  } catch (error) {
    await app.recordFailure(error);
    throw error;
  } finally {
    await keys?.stop();
    await endProcess(other.pid);
    await app.close();
  }
}
