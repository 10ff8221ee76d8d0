/**
 * The panel window's shape: the height asked of the shell in expanded mode, and where the report
 * dock sits in report mode.
 */

/** Room for the bubble head and the control pill under the dictation text. */
export const EXPANDED_CHROME_PX = 122;
/** Smaller height changes are not worth a window resize. */
export const RESIZE_STEP_PX = 8;

/** The window height, in physical pixels, that fits a dictation bubble of this scroll height. */
export function expandedHeight(bubbleScrollHeight: number, devicePixelRatio: number): number {
  return Math.round((bubbleScrollHeight + EXPANDED_CHROME_PX) * devicePixelRatio);
}

/** Whether the window should be resized from the height last sent (none yet: always). */
export function needsResize(height: number, lastSent: number | null): boolean {
  return lastSent === null || Math.abs(height - lastSent) >= RESIZE_STEP_PX;
}

export interface DockLayout {
  panelWidth: number;
  panelHeight: number;
  /** The whole dock: panel, gap and control pill. */
  width: number;
  height: number;
  left: number;
  top: number;
}

export const DOCK_GAP_PX = 10;
export const CONTROL_PILL_PX = 52;
export const DOCK_MARGIN_PX = 8;

/** Keeps a value inside [low, high]; when the range is empty, the low end wins. */
function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

/**
 * The report dock centred on the anchor and kept inside the window. The panel is 520 px wide (at
 * most 92 % of the window) and 64 % of the window high (at most 560 px).
 */
export function dockLayout(windowWidth: number, windowHeight: number, anchor: { x: number; y: number }): DockLayout {
  const panelWidth = Math.min(520, windowWidth * 0.92);
  const panelHeight = Math.min(560, windowHeight * 0.64);
  const width = panelWidth;
  const height = panelHeight + DOCK_GAP_PX + CONTROL_PILL_PX;
  const left = clamp(anchor.x - width / 2, DOCK_MARGIN_PX, windowWidth - width - DOCK_MARGIN_PX);
  const top = clamp(anchor.y - height / 2, DOCK_MARGIN_PX, windowHeight - height - DOCK_MARGIN_PX);
  return { panelWidth, panelHeight, width, height, left, top };
}

/** An anchor moved by a drag, kept so that the dock stays inside the window. */
export function clampAnchor(
  anchor: { x: number; y: number },
  windowWidth: number,
  windowHeight: number,
): { x: number; y: number } {
  const layout = dockLayout(windowWidth, windowHeight, anchor);
  return { x: layout.left + layout.width / 2, y: layout.top + layout.height / 2 };
}

export interface WindowGeometry {
  outer: { x: number; y: number; width: number; height: number };
  monitor: { x: number; y: number };
  scale: number;
}

/** The window's centre in logical pixels relative to its monitor. */
export function anchorFromWindow(geometry: WindowGeometry): { x: number; y: number } {
  const { outer, monitor, scale } = geometry;
  const factor = scale > 0 ? scale : 1;
  return {
    x: (outer.x + outer.width / 2 - monitor.x) / factor,
    y: (outer.y + outer.height / 2 - monitor.y) / factor,
  };
}

/** The elapsed recording time as mm:ss. */
export function formatElapsed(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const minutes = Math.floor(whole / 60);
  return `${String(minutes).padStart(2, '0')}:${String(whole % 60).padStart(2, '0')}`;
}
