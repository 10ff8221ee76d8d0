import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createQcPanelModes, PANEL_EXIT_MS, type QcPanelMode } from './qcPanelModes';

function setup(failing: string[] = []) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  const modes: QcPanelMode[] = [];
  const transitions: string[] = [];
  const log = { error: vi.fn() };
  const stopRecording = vi.fn(async () => {});
  const panel = createQcPanelModes({
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (failing.includes(cmd)) throw new Error(`${cmd} refused`);
      return null;
    },
    setMode: (mode) => modes.push(mode),
    setTransition: (t) => transitions.push(t),
    stopRecording,
    log,
  });
  return { panel, calls, modes, transitions, log, stopRecording };
}

describe('QC panel modes', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('expands and collapses through the shell, stopping a recording on the way down', async () => {
    const { panel, calls, modes, stopRecording } = setup();
    await panel.expand();
    await panel.collapse();
    expect(calls).toEqual([
      ['toggle_floater', { expanded: true }],
      ['toggle_floater', { expanded: false }],
    ]);
    expect(modes).toEqual(['expanded', 'collapsed']);
    expect(stopRecording).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['expand', 'toggle_floater', 'Failed to expand QC floater:'],
    ['collapse', 'toggle_floater', 'Failed to collapse QC floater:'],
    ['enterReport', 'set_floater_report_mode', 'Failed to enter report mode:'],
  ] as const)('a refused %s is logged and leaves the mode as it was', async (step, cmd, message) => {
    const { panel, modes, log } = setup([cmd]);
    await panel[step]();
    expect(modes).toEqual([]);
    expect(log.error).toHaveBeenCalledWith(message, expect.any(Error));
  });

  it('enters report mode with the enter animation, cleared after 400 ms', async () => {
    const { panel, calls, modes, transitions } = setup();
    const entering = panel.enterReport();
    await vi.advanceTimersByTimeAsync(399);
    expect(transitions).toEqual(['panel-enter']);
    await vi.advanceTimersByTimeAsync(1);
    await entering;
    expect(calls).toEqual([['set_floater_report_mode', { enabled: true }]]);
    expect(modes).toEqual(['report']);
    expect(transitions).toEqual(['panel-enter', '']);
  });

  it.each([
    ['leaveReport', [['set_floater_report_mode', { enabled: false }]], 'expanded'],
    [
      'minimizeToPill',
      [
        ['set_floater_report_mode', { enabled: false }],
        ['toggle_floater', { expanded: false }],
      ],
      'collapsed',
    ],
  ] as const)('%s plays the exit for 200 ms before the window shrinks', async (step, commands, mode) => {
    const { panel, calls, modes } = setup();
    const leaving = panel[step]();
    await vi.advanceTimersByTimeAsync(PANEL_EXIT_MS - 1);
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await leaving;
    expect(calls).toEqual(commands);
    expect(modes).toEqual([mode]);
  });

  it('leaves the report panel even when the shell refuses, since the exit has hidden it', async () => {
    const { panel, modes, transitions, log } = setup(['set_floater_report_mode']);
    const leaving = panel.leaveReport();
    await vi.advanceTimersByTimeAsync(PANEL_EXIT_MS);
    await leaving;
    expect(log.error).toHaveBeenCalledWith('Failed to exit report mode:', expect.any(Error));
    expect(modes).toEqual(['expanded']);
    expect(transitions).toEqual(['panel-exit', '']);
  });

  it('ignores a second way out while the first is running', async () => {
    const { panel, calls, modes } = setup();
    const first = panel.leaveReport();
    const second = panel.minimizeToPill();
    await vi.advanceTimersByTimeAsync(PANEL_EXIT_MS);
    await Promise.all([first, second]);
    expect(calls).toEqual([['set_floater_report_mode', { enabled: false }]]);
    expect(modes).toEqual(['expanded']);
  });

  it('a new review from the report resets first and returns to the corrections card', async () => {
    const { panel, calls, modes } = setup();
    const order: string[] = [];
    const reset = vi.fn(() => {
      order.push(`reset with ${calls.length} calls`);
    });
    const going = panel.newReviewFromReport(reset);
    await vi.advanceTimersByTimeAsync(PANEL_EXIT_MS);
    await going;
    expect(order).toEqual(['reset with 0 calls']);
    expect(calls).toEqual([['set_floater_report_mode', { enabled: false }]]);
    expect(modes).toEqual(['expanded']);
  });
});
