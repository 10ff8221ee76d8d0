// The real program under WebDriver: its two windows, the command bridge as the page uses it, the
// floating panel as a second window and its global hot key.
import assert from 'node:assert/strict';
import { desktopTest, useDevstack } from '../support/flow.ts';
import type { DesktopApp } from '../support/desktop.ts';
import { waitFor } from '../support/wait.ts';
import { pressKeys, screenSize, windowGeometry, windowsOf, type WindowGeometry } from '../support/x11.ts';

const devstack = useDevstack();

// The panel's sizes in pixels at the scale factor 1 of the test's X server.
const collapsed = { width: 330, height: 128 };
const expanded = { width: 560, height: 480 };
const bottomMargin = 24;

/** Waits until the current window's page has loaded and its shell bridge is in place. */
async function pageReady(app: DesktopApp, windowLabel: string): Promise<void> {
  await waitFor(`the ${windowLabel} page and its bridge`, () =>
    app.driver.executeScript(
      `return document.readyState === 'complete' && typeof window.__qfBridge === 'object' &&
              !!window.__qfShell && window.__qfShell.window === arguments[0];`,
      windowLabel,
    ),
  );
}

/** Opens the panel collapsed from the main window and returns its handle and X window. */
async function openCollapsedPanel(app: DesktopApp): Promise<{ handle: string; window: number }> {
  await app.driver.switchTo().window(app.mainHandle);
  assert.equal(await app.call('open_floater_window', { expand: false }), null);
  const handle = await app.switchToWindow({ url: /^qf:\/\/app\/floater$/ });
  await pageReady(app, 'floater');
  const [window] = await waitFor('the panel on the X server', async () => {
    const found = await windowsOf(app.pid, 'Floater');
    return found.length === 1 && found;
  });
  return { handle, window };
}

/** Waits until the X window is shown or hidden (and, if given, has the size); returns its geometry. */
function geometryOf(window: number, want: { viewable: boolean; width?: number; height?: number }): Promise<WindowGeometry> {
  const size = want.width === undefined ? '' : ` at ${want.width}x${want.height}`;
  return waitFor(`window ${window} to be ${want.viewable ? 'shown' : 'hidden'}${size}`, async () => {
    const now = await windowGeometry(window);
    const sized = want.width === undefined || (now.width === want.width && now.height === want.height);
    return now.viewable === want.viewable && sized && now;
  });
}

desktopTest('the main window loads the UI and the shell answers its greeting', async (app) => {
  // The driver sees the program's own name and version.
  assert.equal(app.capabilities.get('browserName'), 'Quorix Flow');
  assert.match(String(app.capabilities.get('browserVersion')), /^0\.1(\.0)?$/);

  assert.match(await app.driver.getCurrentUrl(), /^qf:\/\/app\//);
  await pageReady(app, 'main');
  await app.waitForSelector('#root > *');
  // A first start on empty data lands on the first-run journey.
  await app.waitForText('Hello, Doctor.');
  assert.equal(await app.driver.getCurrentUrl(), 'qf://app/onboarding');
  assert.equal(await app.driver.getTitle(), 'Quorix Flow');

  const greeting = await app.call('greet', { name: 'Dr. Rivera' });
  assert.equal(typeof greeting, 'string');
  assert.match(greeting as string, /Dr\. Rivera/);
  assert.doesNotMatch(greeting as string, /\n/);

  // The page's console reaches the test through the program's output.
  await app.driver.executeScript("console.warn('console check', 42);");
  await waitFor('the console line', () =>
    app.consoleMessages().some((m) => m.level === 'WARN' && m.text === 'console check 42'),
  );
  await app.screenshot('main-window');
  assert.deepEqual(
    app.consoleMessages().filter((m) => m.level === 'ERROR'),
    [],
    'the page logged errors while starting',
  );
});

desktopTest('shell commands answer the page and point it at the test services', async (app) => {
  await pageReady(app, 'main');
  const stack = devstack();
  assert.deepEqual(await app.call('get_deployment_overrides'), {
    backendUrl: stack.backendUrl,
    collectorUrl: stack.collectorUrl,
    authEmulatorHost: stack.authEmulatorHost,
    ...(stack.speechUrl ? { speechUrl: stack.speechUrl } : {}),
  });

  // The page reaches the services at the addresses the shell gave it.
  for (const url of [`${stack.backendUrl}/health`, `${stack.collectorUrl}/health`, `http://${stack.authEmulatorHost}/`]) {
    const status = await app.driver.executeAsyncScript(
      `const [url, done] = arguments;
       fetch(url).then((r) => done(r.status), (e) => done(String(e)));`,
      url,
    );
    assert.equal(status, 200, url);
  }

  // Failures come back as the shell's one error text.
  const refusals: Array<{ command: string; args: Record<string, unknown>; error: RegExp }> = [
    { command: 'greet', args: {}, error: /^invalid args `name` for command `greet`: missing required key `name`$/ },
    { command: 'greet', args: { name: 7 }, error: /^invalid args `name` for command `greet`/ },
    { command: 'no_such_command', args: {}, error: /^command no_such_command not found$/ },
    { command: 'core:window|set_size', args: { width: 10, height: 10 }, error: /not allowed on window `main`/ },
  ];
  for (const refusal of refusals) {
    const answer = await app.invoke(refusal.command, refusal.args);
    assert.equal(answer.ok, false, `${refusal.command} should have failed`);
    if (!answer.ok) assert.match(answer.error, refusal.error);
  }

  // A command with an effect outside the page: a line on the program's standard output.
  const marker = `terminal line from the page ${process.pid}-${Date.now()}`;
  assert.equal(await app.call('log_to_terminal', { message: marker }), null);
  await app.waitForOutput(new RegExp(`^${marker}$`));
});

desktopTest('opening the floating panel gives a second window handle', async (app) => {
  await pageReady(app, 'main');
  assert.deepEqual(await app.driver.getAllWindowHandles(), [app.mainHandle]);

  const panel = await openCollapsedPanel(app);
  const handles = await app.driver.getAllWindowHandles();
  assert.equal(handles.length, 2);
  assert.ok(handles.includes(app.mainHandle) && handles.includes(panel.handle));
  assert.notEqual(panel.handle, app.mainHandle);

  // The panel's page is a page of its own with its own bridge.
  assert.match((await app.call('greet', { name: 'panel' })) as string, /panel/);
  assert.equal(await app.driver.getTitle(), 'Quorix Flow');

  // Switching back and forth by handle and by address.
  assert.equal(await app.switchToWindow({ url: /^qf:\/\/app\/(?!floater)/ }), app.mainHandle);
  await app.driver.switchTo().window(panel.handle);
  assert.equal(await app.driver.getCurrentUrl(), 'qf://app/floater');

  // On the screen: collapsed, centred, just above the bottom edge.
  const screen = await screenSize();
  const geometry = await geometryOf(panel.window, { ...collapsed, viewable: true });
  assert.deepEqual(geometry, {
    x: Math.round((screen.width - collapsed.width) / 2),
    y: screen.height - collapsed.height - bottomMargin,
    ...collapsed,
    viewable: true,
  });
  await app.screenshot('panel-open');
});

desktopTest('Shift+X toggles the floating panel', async (app) => {
  await pageReady(app, 'main');
  const panel = await openCollapsedPanel(app);
  await app.recordEvents();
  const start = await geometryOf(panel.window, { ...collapsed, viewable: true });
  const bottom = start.y + start.height;
  const centre = start.x + start.width / 2;

  const steps = [
    { name: 'expand', prepare: null, size: expanded, event: 'floater-set-expanded' },
    { name: 'collapse', prepare: null, size: collapsed, event: 'floater-set-collapsed' },
    { name: 'show-hidden', prepare: 'hide_floater', size: expanded, event: 'floater-set-expanded' },
  ] as const;
  for (const [index, step] of steps.entries()) {
    if (step.prepare) {
      assert.equal(await app.call(step.prepare), null);
      await geometryOf(panel.window, { viewable: false });
    }
    await pressKeys('shift+x');
    // The panel grows and shrinks about its bottom centre. The window manager may apply the new
    // size and the new position one after the other, so the wait is for both.
    let last: WindowGeometry | undefined;
    try {
      await waitFor(`${step.name}: the panel at ${step.size.width}x${step.size.height} about its bottom centre`, async () => {
        last = await windowGeometry(panel.window);
        return (
          last.viewable &&
          last.width === step.size.width &&
          last.height === step.size.height &&
          last.y + last.height === bottom &&
          Math.abs(last.x + last.width / 2 - centre) <= 1
        );
      });
    } catch (error) {
      throw new Error(`${(error as Error).message}; last seen ${JSON.stringify(last)}, bottom edge ${bottom}, centre ${centre}`);
    }
    const events = await waitFor(`the page to receive ${step.event}`, async () => {
      const recorded = await app.recordedEvents();
      return recorded.length === index + 1 && recorded;
    });
    assert.deepEqual(events[index], { event: step.event, payload: null });
    await app.screenshot(`shift-x-${step.name}`);
  }
});

desktopTest('mock capture devices give the page a microphone that hears a tone', async (app) => {
  await pageReady(app, 'main');
  await app.waitForOutput(/^Warning: QF_MOCK_CAPTURE_DEVICES=1: /);
  const heard = (await app.driver.executeAsyncScript(
    `const done = arguments[0];
     (async () => {
       const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
       const [track] = stream.getAudioTracks();
       const context = new AudioContext();
       await context.resume();
       const analyser = context.createAnalyser();
       context.createMediaStreamSource(stream).connect(analyser);
       const samples = new Float32Array(analyser.fftSize);
       let peak = 0;
       const until = performance.now() + 5000;
       while (peak < 0.01 && performance.now() < until) {
         await new Promise((resolve) => setTimeout(resolve, 50));
         analyser.getFloatTimeDomainData(samples);
         for (const sample of samples) peak = Math.max(peak, Math.abs(sample));
       }
       const result = { tracks: stream.getAudioTracks().length, state: track.readyState, label: track.label, peak };
       stream.getTracks().forEach((t) => t.stop());
       await context.close();
       return result;
     })().then(done, (error) => done({ error: error.name + ': ' + error.message }));`,
  )) as { error?: string; tracks?: number; state?: string; label?: string; peak?: number };
  assert.equal(heard.error, undefined);
  assert.equal(heard.tracks, 1);
  assert.equal(heard.state, 'live');
  assert.ok((heard.peak ?? 0) >= 0.01, `the microphone was silent (peak ${heard.peak}, device "${heard.label}")`);
});
