/**
 * The QC panel's modes and the shell commands that shape its window: a pill, the corrections card
 * and the report panel over the whole monitor. Leaving the report panel plays its exit animation
 * before the window shrinks.
 */

export type QcPanelMode = 'collapsed' | 'expanded' | 'report';
export type QcPanelTransition = '' | 'panel-enter' | 'panel-exit';

export const PANEL_ENTER_MS = 400;
export const PANEL_EXIT_MS = 200;

export interface QcPanelModeDeps {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  setMode(mode: QcPanelMode): void;
  setTransition(transition: QcPanelTransition): void;
  /** Stops a running recording (nothing when none runs). */
  stopRecording(): Promise<void>;
  log?: Pick<Console, 'error'>;
}

export interface QcPanelModes {
  expand(): Promise<void>;
  collapse(): Promise<void>;
  enterReport(): Promise<void>;
  /** Back to the corrections card. */
  leaveReport(): Promise<void>;
  /** Report panel straight to the pill. */
  minimizeToPill(): Promise<void>;
  /** Runs `reset` and goes back to the corrections card. */
  newReviewFromReport(reset: () => Promise<void> | void): Promise<void>;
  dispose(): void;
}

export function createQcPanelModes(deps: QcPanelModeDeps): QcPanelModes {
  const log = deps.log ?? console;
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const later = (ms: number) =>
    new Promise<void>((resolve) => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        resolve();
      }, ms);
      timers.add(timer);
    });

  // A second way out of the report panel while one runs (a double Escape) is ignored.
  let exiting = false;

  /** The exit animation, then the window back to its small size; the mode changes either way. */
  const exitReport = async (commands: () => Promise<void>, failure: string, mode: QcPanelMode) => {
    if (exiting) return;
    exiting = true;
    deps.setTransition('panel-exit');
    await later(PANEL_EXIT_MS);
    try {
      await commands();
    } catch (error) {
      log.error(failure, error);
    }
    // The exit animation has hidden the report panel: staying in report mode would show nothing.
    deps.setMode(mode);
    deps.setTransition('');
    exiting = false;
  };

  return {
    async expand() {
      try {
        await deps.invoke('toggle_floater', { expanded: true });
        deps.setMode('expanded');
      } catch (error) {
        log.error('Failed to expand QC floater:', error);
      }
    },
    async collapse() {
      await deps.stopRecording();
      try {
        await deps.invoke('toggle_floater', { expanded: false });
        deps.setMode('collapsed');
      } catch (error) {
        log.error('Failed to collapse QC floater:', error);
      }
    },
    async enterReport() {
      try {
        await deps.invoke('set_floater_report_mode', { enabled: true });
      } catch (error) {
        log.error('Failed to enter report mode:', error);
        return;
      }
      deps.setTransition('panel-enter');
      deps.setMode('report');
      await later(PANEL_ENTER_MS);
      deps.setTransition('');
    },
    leaveReport() {
      return exitReport(
        async () => {
          await deps.invoke('set_floater_report_mode', { enabled: false });
        },
        'Failed to exit report mode:',
        'expanded',
      );
    },
    async minimizeToPill() {
      await deps.stopRecording();
      await exitReport(
        async () => {
          await deps.invoke('set_floater_report_mode', { enabled: false });
          await deps.invoke('toggle_floater', { expanded: false });
        },
        'Failed to minimize QC report to pill:',
        'collapsed',
      );
    },
    async newReviewFromReport(reset) {
      await reset();
      await exitReport(
        async () => {
          await deps.invoke('set_floater_report_mode', { enabled: false });
        },
        'Failed to exit report mode for new review:',
        'expanded',
      );
    },
    dispose() {
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    },
  };
}
