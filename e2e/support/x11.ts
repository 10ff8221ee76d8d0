// The X server the program runs on, seen from outside the program: global key presses through
// xdotool (as a user's keyboard would send them) and window geometry through xwininfo.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { endProcess, run, startProcess } from './processes.ts';
import { waitFor } from './wait.ts';

async function tool(command: string, args: string[]): Promise<string> {
  const result = await run(command, args);
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')} failed (${result.status}): ${result.stderr.trim()}`);
  return result.stdout;
}

/** Presses and releases a key combination such as "shift+x" on the X server. */
export async function pressKeys(combination: string): Promise<void> {
  await tool('xdotool', ['key', '--clearmodifiers', combination]);
}

/** Ids of the top-level windows of process `pid` whose title is exactly `title`. */
export async function windowsOf(pid: number, title: string): Promise<number[]> {
  const escaped = title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const result = await run('xdotool', ['search', '--all', '--pid', String(pid), '--name', `^${escaped}$`]);
  // xdotool answers 1 with no output when nothing matches.
  return result.stdout
    .split('\n')
    .filter((line) => /^\d+$/.test(line.trim()))
    .map(Number);
}

/** Ids of the top-level windows titled exactly `title` (for clients that do not name their process). */
export async function windowsNamed(title: string): Promise<number[]> {
  const escaped = title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const result = await run('xdotool', ['search', '--all', '--name', `^${escaped}$`]);
  return result.stdout
    .split('\n')
    .filter((line) => /^\d+$/.test(line.trim()))
    .map(Number);
}

export interface WindowGeometry {
  x: number;
  y: number;
  width: number;
  height: number;
  viewable: boolean;
}

export async function windowGeometry(id: number): Promise<WindowGeometry> {
  const text = await tool('xwininfo', ['-id', String(id)]);
  const field = (label: string) => {
    const match = new RegExp(`${label}:\\s+(-?\\d+)`).exec(text);
    if (!match) throw new Error(`xwininfo gave no "${label}" for window ${id}`);
    return Number(match[1]);
  };
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
    viewable: /Map State:\s+IsViewable/.test(text),
  };
}

/** The size of the X screen (the root window). */
export async function screenSize(): Promise<{ width: number; height: number }> {
  const text = await tool('xwininfo', ['-root']);
  const width = /Width:\s+(\d+)/.exec(text);
  const height = /Height:\s+(\d+)/.exec(text);
  if (!width || !height) throw new Error('xwininfo gave no size for the root window');
  return { width: Number(width[1]), height: Number(height[1]) };
}

/** Writes a picture of the whole X screen, all windows as they are stacked, to `path`. */
export async function captureScreen(path: string): Promise<void> {
  await tool('import', ['-window', 'root', path]);
}

/** Presses keys one after the other with `delayMs` between them (for example two quick Alt taps). */
export async function tapKeys(keys: string[], delayMs: number): Promise<void> {
  await tool('xdotool', ['key', '--delay', String(delayMs), ...keys]);
}

/** The X window that has the keyboard focus. */
export async function focusedWindow(): Promise<number> {
  return Number((await tool('xdotool', ['getwindowfocus'])).trim());
}

/** Gives another X client's window the focus, as a click on it would. */
export async function focusWindow(id: number): Promise<void> {
  await tool('xdotool', ['windowactivate', '--sync', String(id)]);
}

/** What the X clipboard holds in the given format ("text/html", "UTF8_STRING"). */
export async function clipboardAs(target: string): Promise<string> {
  return tool('xclip', ['-selection', 'clipboard', '-o', '-t', target]);
}

/**
 * Puts `text` on the X clipboard as another application would: xclip, kept in the foreground,
 * owns the selection and serves it until the returned stop ends it (by its process id) or another
 * client takes the clipboard.
 */
export async function offerClipboard(text: string, logPath: string): Promise<{ stop(): Promise<void> }> {
  const dir = mkdtempSync(join(tmpdir(), 'qf-e2e-clipboard-'));
  const file = join(dir, 'clipboard.txt');
  writeFileSync(file, text);
  const owner = startProcess('xclip', ['-selection', 'clipboard', '-quiet', '-i', file], { logPath });
  const stop = async () => {
    await endProcess(owner.pid);
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    await waitFor('the clipboard to hold the text', async () => (await clipboardAs('UTF8_STRING').catch(() => '')) === text);
  } catch (error) {
    await stop();
    throw error;
  }
  return { stop };
}
