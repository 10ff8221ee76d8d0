// The report view in the real program, measured with a long report against a short one. Each
// report is written from the floating panel of a freshly launched program (a new radiologist),
// then opened from the archive in the main window, where a recorder in the page times:
//   - the first render: the click on the archive row → the first animation frame whose editor
//     holds the report's last line;
//   - the swap: the click that confirms restoring version 1 → the first frame whose editor holds
//     version 1's text again;
//   - typing: each key's keydown (a capturing listener) → the last change to the editor's DOM
//     before the frame that shows it (the key's processing), whether that frame was the first one
//     after the keydown, and keydown → that frame.
//   node --import tsx ../bench/editor/bench.ts   (from e2e/)
import { join } from 'node:path';
import type { DesktopApp } from '../../e2e/support/desktop.ts';
import { startDevstack, type Devstack } from '../../e2e/support/devstack.ts';
import { clickButton, shown } from '../../e2e/support/page.ts';
import { resultsDir } from '../../e2e/support/paths.ts';
import { startSpeechService } from '../../e2e/support/speech.ts';
import { waitFor } from '../../e2e/support/wait.ts';
import { longDictation } from '../floater-stream/stream.ts';
import { launchWithPanel, ms, percentile, ratio, spread } from '../floater-stream/common.ts';

const longSentences = Number(process.env.QF_BENCH_SENTENCES ?? 220);
const shortSentences = Number(process.env.QF_BENCH_SHORT_SENTENCES ?? 10);
const keyCount = Number(process.env.QF_BENCH_KEYS ?? 40);

const ROW_NAME_CELL = '(//table//tbody/tr)[1]/td[2]';
const CONFIRM_RESTORE = "//*[@role='dialog' or @role='alertdialog']//button[normalize-space(.)='Restore']";
/** Typed at the end of the report, one key at a time. */
const TYPED = ' Mild hepatic steatosis is noted on review';

// The page's recorder. Mutations mark the page dirty; on the next animation frame the editor's
// text is read once and, when it changed, every key whose keydown came before gets its timings,
// and an armed watch (a test on the text) notes the frame it first holds. A key's processing ends
// with the last mutation inside the editor before that frame (the observer runs right after the
// DOM changed); frames are counted so that a key shown later than the first frame after its
// keydown is known to have missed it.
const INSTALL_RECORDER = `
  if (window.__qfEditorBench) return true;
  const bench = (window.__qfEditorBench = { dirty: true, lastText: null, typing: false, pending: [], latencies: [], processing: [], framesWaited: [], frame: 0, lastEditorMutation: null, watch: null, hit: null, hitDom: null });
  const editorNode = () => document.querySelector('[data-slate-editor="true"]');
  const editorText = () => { const e = editorNode(); return e ? e.textContent : null; };
  new MutationObserver((records) => {
    bench.dirty = true;
    const editor = editorNode();
    if (editor && records.some((r) => editor.contains(r.target))) bench.lastEditorMutation = performance.now();
  }).observe(document.body, { childList: true, subtree: true, characterData: true });
  document.addEventListener('keydown', () => { if (bench.typing) bench.pending.push({ at: performance.now(), frame: bench.frame }); }, true);
  const tick = () => {
    bench.frame += 1;
    if (bench.dirty) {
      bench.dirty = false;
      const text = editorText();
      if (text !== bench.lastText) {
        const now = performance.now();
        bench.lastText = text;
        for (const key of bench.pending) {
          bench.latencies.push(now - key.at);
          bench.processing.push(bench.lastEditorMutation !== null && bench.lastEditorMutation >= key.at ? bench.lastEditorMutation - key.at : now - key.at);
          bench.framesWaited.push(bench.frame - key.frame);
        }
        bench.pending = [];
        if (bench.watch && bench.hit === null && text !== null && bench.watch(text)) {
          bench.hit = now;
          bench.hitDom = bench.lastEditorMutation;
        }
      }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return true;`;

/**
 * Arms the watch (`mode` "includes" or "equals" the expected text), then clicks the element at
 * `xpath` and answers the page time just before the click.
 */
const ARM_AND_CLICK = `
  const [xpath, mode, expected] = arguments;
  const bench = window.__qfEditorBench;
  const target = document.evaluate(xpath, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
  if (!target) return null;
  bench.watch = mode === 'equals' ? (text) => text === expected : (text) => text.includes(expected);
  bench.hit = null;
  bench.hitDom = null;
  bench.lastText = null;
  bench.dirty = true;
  // Resource timing tells when the backend's answers arrived; its buffer is small, so start afresh.
  performance.clearResourceTimings();
  const at = performance.now();
  target.click();
  return at;`;

/** Focuses the editor and puts the selection at the end of its last visible text. */
const CARET_AT_END = `
  const editor = document.querySelector('[data-slate-editor="true"]');
  if (!editor) return false;
  editor.focus();
  const walker = document.createTreeWalker(editor, NodeFilter.SHOW_TEXT);
  let last = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.data.replace(/\\uFEFF/g, '').trim() !== '' && !node.parentElement.closest('[contenteditable="false"]')) last = node;
  }
  if (!last) return false;
  const range = document.createRange();
  range.setStart(last, last.data.length);
  range.collapse(true);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  last.parentElement.scrollIntoView({ block: 'nearest' });
  return true;`;

const editorText = async (app: DesktopApp) =>
  (await app.driver.executeScript('const e = document.querySelector(\'[data-slate-editor="true"]\'); return e ? e.textContent : null;')) as string | null;

/**
 * The page's side of the time between a click and the frame that showed its result: the end of the
 * last request that started after the click and was answered before that frame, as resource timing
 * saw it; null when there was none.
 */
const LAST_ANSWER = `
  const [from, to] = arguments;
  const ends = performance.getEntriesByType('resource').filter((e) => e.startTime >= from && e.responseEnd <= to).map((e) => e.responseEnd);
  return ends.length ? Math.max(...ends) : null;`;

interface Timed {
  /** Click → the first frame showing the expected text. */
  total: number;
  /** The last backend answer before that frame → the frame; NaN when no request was seen. */
  afterAnswer: number;
  /** Click → the last change inside the editor's DOM before that frame (the page's own work). */
  dom: number;
}

/** Clicks at `xpath` with the watch armed and times click → first frame that satisfies it. */
async function timedClick(app: DesktopApp, xpath: string, mode: 'includes' | 'equals', expected: string, what: string): Promise<Timed> {
  await shown(app, xpath, what, { timeoutMs: 30_000 });
  const clickedAt = (await app.driver.executeScript(ARM_AND_CLICK, xpath, mode, expected)) as number | null;
  if (clickedAt === null) throw new Error(`Nothing to click for ${what}`);
  const hit = await waitFor(`the editor to show the expected text after ${what}`, async () =>
    (await app.driver.executeScript('return window.__qfEditorBench.hit;')) as number | null,
  { timeoutMs: 60_000, intervalMs: 100 });
  const answered = (await app.driver.executeScript(LAST_ANSWER, clickedAt, hit)) as number | null;
  const domAt = (await app.driver.executeScript('return window.__qfEditorBench.hitDom;')) as number | null;
  return {
    total: hit - clickedAt,
    afterAnswer: answered === null ? Number.NaN : hit - answered,
    dom: domAt === null || domAt < clickedAt ? Number.NaN : domAt - clickedAt,
  };
}

/** Writes a report of `sentences` finding sentences from the panel and waits until it is settled. */
async function writeReport(app: DesktopApp, sentences: number): Promise<void> {
  await (await app.waitForSelector('.collapsed-pill')).click();
  const pasted = await app.driver.executeScript(
    `const field = document.querySelector('.qf-bubble [role="textbox"]');
     if (!field) return false;
     field.focus();
     return document.execCommand('insertText', false, arguments[0]);`,
    longDictation(sentences),
  );
  if (pasted !== true) throw new Error('The dictation did not go into the panel');
  const generate = await shown(app, "//button[@aria-label='Generate report']", 'the generate button');
  await waitFor('the generate button to be enabled', async () => await generate.isEnabled());
  await generate.click();
  await waitFor(
    'the report written in the panel',
    async () =>
      (await app.driver.findElements({ css: '.qf-dock[data-settled="true"]' })).length === 1 &&
      // textContent, not innerText: the panel leaves the lines out of view out of its layout, and
      // innerText with them.
      ((await app.driver.executeScript("const d = document.querySelector('.qf-dock'); return d ? d.textContent : '';")) as string).includes('IMPRESSION'),
    { timeoutMs: 240_000, intervalMs: 250 },
  );
}

async function openArchive(app: DesktopApp): Promise<void> {
  await app.driver.switchTo().window(app.mainHandle);
  await (await shown(app, "//*[self::button or self::a][normalize-space(.)='Reports']", 'the Reports entry')).click();
  await app.waitForText('Reports Archive');
  // The list may draw again while it loads: the row is looked up afresh on every try.
  await waitFor(
    'the new report at the top',
    async () => /CT|Abdomen/i.test(await (await shown(app, '(//table//tbody/tr)[1]', 'the first archive row', { timeoutMs: 1_000 })).getText()),
    { timeoutMs: 30_000 },
  );
}

interface Figures {
  words: number;
  render: Timed;
  swap: Timed;
  keys: number[];
  /** Keydown → the last change to the editor's DOM before the frame that showed the key. */
  processing: number[];
  /** Keys shown later than the first frame after their keydown. */
  missed: number;
}

async function measure(stack: Devstack, label: string, sentences: number): Promise<Figures> {
  const app = await launchWithPanel(`bench-editor-${label}`, stack);
  try {
    await writeReport(app, sentences);
    await openArchive(app);
    if ((await app.driver.executeScript(INSTALL_RECORDER)) !== true) throw new Error('The recorder did not install');

    // A first, unmeasured open learns the report's last line as the report view shows it.
    await (await shown(app, ROW_NAME_CELL, 'the study name of the first row')).click();
    await app.waitForText('Versions (1)', { timeoutMs: 60_000 });
    const lastLine = (await app.driver.executeScript(
      `const e = document.querySelector('[data-slate-editor="true"]');
       const blocks = e ? [...e.children].map((b) => b.textContent.replace(/\\uFEFF/g, '').trim()).filter((t) => t !== '') : [];
       return blocks.length ? blocks[blocks.length - 1] : null;`,
    )) as string | null;
    if (!lastLine) throw new Error('The report view shows no text');
    await (await shown(app, "//button[@aria-label='Close']", 'the Close button of the report view')).click();
    await shown(app, ROW_NAME_CELL, 'the archive again');

    // 1. First render.
    const render = await timedClick(app, ROW_NAME_CELL, 'includes', lastLine, 'the click on the first row');
    await app.waitForText('Versions (1)', { timeoutMs: 60_000 });
    const version1 = await editorText(app);
    if (version1 === null) throw new Error('No editor after opening the report');
    const words = version1.split(/\s+/).filter((w) => w !== '').length;

    // 2. Typing at the end of the document, one key at a time.
    const editor = await shown(app, "//*[@data-slate-editor='true']", 'the report editor');
    // A click lands wherever the element's middle is; the caret goes to the end of the last text instead.
    const placed = await app.driver.executeScript(CARET_AT_END);
    if (placed !== true) throw new Error('Could not put the caret at the end of the report');
    await new Promise((resolve) => setTimeout(resolve, 300));
    await app.driver.executeScript('const b = window.__qfEditorBench; b.latencies = []; b.processing = []; b.framesWaited = []; b.pending = []; b.typing = true;');
    const typed = TYPED.repeat(Math.ceil(keyCount / TYPED.length)).slice(0, keyCount);
    for (let i = 0; i < typed.length; i += 1) {
      await editor.sendKeys(typed[i]);
      await waitFor(`key ${i + 1} drawn`, async () =>
        ((await app.driver.executeScript('return window.__qfEditorBench.latencies.length;')) as number) > i,
      );
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const typing = (await app.driver.executeScript(
      'const b = window.__qfEditorBench; b.typing = false; return { keys: b.latencies, processing: b.processing, framesWaited: b.framesWaited };',
    )) as { keys: number[]; processing: number[]; framesWaited: number[] };
    const { keys, processing } = typing;
    const missed = typing.framesWaited.filter((frames) => frames > 1).length;
    const afterTyping = (await editorText(app)) ?? '';
    if (!afterTyping.replace(/\uFEFF/g, '').trimEnd().endsWith(typed.trimEnd())) {
      throw new Error(`The typed keys did not land at the end of the report: "…${afterTyping.slice(-80)}"`);
    }

    // 3. The swap: save the edit as version 2, then restore version 1.
    await clickButton(app, 'Save New');
    await app.waitForText('Versions (2)', { timeoutMs: 60_000 });
    await clickButton(app, 'Versions (2)');
    await (await shown(app, "//*[@aria-label='Version 1']//button[normalize-space(.)='Restore']", 'Restore on version 1')).click();
    await app.waitForText('Restore Version?');
    const swap = await timedClick(app, CONFIRM_RESTORE, 'equals', version1, 'the confirming Restore');
    await app.waitForText('Versions (3)', { timeoutMs: 60_000 });
    return { words, render, swap, keys, processing, missed };
  } catch (error) {
    await app.recordFailure(error);
    throw error;
  } finally {
    await app.close();
  }
}

console.log('Report view benchmarks (quorix-flow under WebKitWebDriver, private X server; reports written from the floating panel).');
console.log(
  'A recorder in the main window marks the page dirty on any DOM mutation and, on the next\n' +
    'requestAnimationFrame, reads the editor\'s text once; times are performance.now() in the page.\n' +
    '  render: click on the archive row (executeScript notes the time and clicks) → first frame whose\n' +
    '          editor holds the report\'s last line (learnt from an earlier, unmeasured open).\n' +
    '  swap:   click on the dialog\'s confirming Restore (version 1, after saving an edit as version 2)\n' +
    '          → first frame whose editor text equals version 1\'s again (includes the backend round trip).\n' +
    '          "after the last answer": from the end of the last backend response (resource timing) that\n' +
    '          came between the click and that frame, i.e. the page\'s own share. "editor DOM done": click →\n' +
    '          the last change inside the editor\'s DOM before that frame; the rest is the web view\'s style,\n' +
    '          layout and paint before it runs the frame.\n' +
    `  typing: ${keyCount} keys sent one at a time with WebDriver sendKeys at the end of the report.\n` +
    '          processing: keydown (capturing listener) → the last change inside the editor\'s DOM before\n' +
    '          the frame that shows the key; "missed" counts keys not shown in the first frame after their\n' +
    '          keydown; frame: keydown → that frame. The 16 ms goal is held against the processing: a key\n' +
    '          arrives at a random point of a 16.7 ms (60 Hz) frame, so keydown → next frame is the key\'s\n' +
    '          work plus a wait of 0-16.7 ms (8 ms on average); even a key that costs 1 ms gives a p95 near\n' +
    '          17 ms on that measure. Processing ≤ 16 ms with no missed frames means each key was drawn in\n' +
    '          the first frame after it.',
);

const stack = await startDevstack({ QF_DEVSTACK_EVENT_DELAY_MS: '0' });
const speech = await startSpeechService({
  script: 'No free fluid.' + ' [hold]'.repeat(400),
  logPath: join(resultsDir, 'e2e', 'bench-editor-speech.log'),
});
try {
  const withSpeech = { ...stack, speechUrl: speech.url };
  const line = (name: string, f: Figures) =>
    `  ${name.padEnd(5)} ${String(f.words).padStart(5)} words | render ${ms(f.render.total)} (${ms(f.render.afterAnswer)} after the last answer) | swap ${ms(f.swap.total)} (${ms(f.swap.afterAnswer)} after the last answer, editor DOM done at ${ms(f.swap.dom)}) | typing: processing ${spread(f.processing)}, missed the next frame ${f.missed}/${f.keys.length}, frame ${spread(f.keys)}`;
  console.log('');
  const short = await measure(withSpeech, 'short', shortSentences);
  console.log(line('short', short));
  const long = await measure(withSpeech, 'long', longSentences);
  console.log(line('long', long));
  console.log(
    `  long/short: render ${ratio(long.render.total, short.render.total)}, swap ${ratio(long.swap.total, short.swap.total)}, ` +
      `typing processing p50 ${ratio(percentile(long.processing, 50), percentile(short.processing, 50))}, p95 ${ratio(percentile(long.processing, 95), percentile(short.processing, 95))}`,
  );
  console.log(`  goals (long report): swap ≤ 50 ms → ${long.swap.total <= 50 ? 'met' : 'not met'}; typing processing p95 ≤ 16 ms → ${percentile(long.processing, 95) <= 16 ? 'met' : 'not met'} (frame p95 ${ms(percentile(long.keys, 95))})`);
} finally {
  await speech.stop();
  await stack.stop();
}
