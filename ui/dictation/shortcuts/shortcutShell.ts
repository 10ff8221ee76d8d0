/**
 * Handing the global shortcuts to the desktop shell, which registers them system-wide. The shell
 * receives the modifiers and the code only; the mic shortcut never reaches it.
 */
import { invoke } from '../../core/host';
import { defaultShortcut, type ShortcutRecord } from './shortcuts';
import { readShortcut } from './shortcutStorage';

export type GlobalShortcutKind = 'global' | 'ptt';

const COMMANDS: Record<GlobalShortcutKind, string> = {
  global: 'update_global_shortcut',
  ptt: 'update_ptt_shortcut',
};

/** Registers the shortcut with the shell; rejects with the shell's error when it refuses. */
export async function registerShortcut(
  kind: GlobalShortcutKind,
  shortcut: Pick<ShortcutRecord, 'modifiers' | 'code'>,
): Promise<void> {
  await invoke(COMMANDS[kind], { modifiers: [...shortcut.modifiers], code: shortcut.code });
}

/**
 * At start of every window: the stored floating-window shortcut (else the default) and, only when
 * one is stored, the push-to-talk shortcut. Without a stored one the shell keeps its own Shift+Z.
 * Failures are logged; the shell then keeps what it had.
 */
export async function restoreShortcuts(): Promise<void> {
  const global = readShortcut('global') ?? defaultShortcut('global');
  try {
    await registerShortcut('global', global);
  } catch (error) {
    console.warn('Failed to restore global shortcut:', error);
  }
  const ptt = readShortcut('ptt');
  if (!ptt) return;
  try {
    await registerShortcut('ptt', ptt);
  } catch (error) {
    console.warn('Failed to restore PTT shortcut:', error);
  }
}

/** Sends a stored push-to-talk shortcut to the shell once more (the QC settings page on open). */
export async function handOverStoredPttShortcut(): Promise<void> {
  const ptt = readShortcut('ptt');
  if (!ptt) return;
  try {
    await registerShortcut('ptt', ptt);
  } catch (error) {
    console.warn('Failed to hand the saved PTT shortcut to the shell:', error);
  }
}

/** The text of a refusal: the error itself when it is text, else its message. */
export function refusalText(error: unknown): string | null {
  if (typeof error === 'string') return error;
  if (error instanceof Error && error.message !== '') return error.message;
  if (typeof error === 'object' && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return null;
}

/** Whether a refusal says that another program (or this one) already holds the combination. */
export function isTakenRefusal(message: string): boolean {
  const lower = message.toLowerCase();
  return lower.includes('already') || lower.includes('occupied');
}
