/** Opening the floating panel from a main-window page. */
import type { Notifications } from '../../core/app/NotificationProvider';
import { invoke } from '../../core/host';

/**
 * Asks the shell for the floating panel, collapsed or expanded. A failure is logged and shown,
 * then passed on so the caller can add what it was doing.
 */
export async function openFloaterWindow(expand: boolean, notify: Pick<Notifications, 'showError'>): Promise<void> {
  try {
    await invoke('open_floater_window', { expand });
  } catch (error) {
    console.error('Failed to open floater window:', error);
    notify.showError(`Failed to open floater: ${error instanceof Error ? error.message : String(error)}`);
    throw error;
  }
}
