/**
 * A pointer-down that moves far enough becomes a window drag; the click that follows it is then not
 * a click. Buttons, text fields and editable text never start one.
 */

export const DRAG_THRESHOLD_PX = 5;

const NO_DRAG = 'button, textarea, input, select, [contenteditable="true"], [data-no-drag]';

export function startsDrag(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(NO_DRAG) === null;
}

export interface DragWatch {
  /** Call from the pointer-down handler; answers whether it is watching. */
  down(event: { clientX: number; clientY: number; target: EventTarget | null; button?: number }): boolean;
  /** Whether the last pointer-down became a drag (the click that follows is swallowed once). */
  consumeDragged(): boolean;
  dispose(): void;
}

export function createDragWatch(startDrag: () => void, doc: Document = document): DragWatch {
  let origin: { x: number; y: number } | null = null;
  let dragged = false;
  const stop = () => {
    origin = null;
    doc.removeEventListener('pointermove', move);
    doc.removeEventListener('pointerup', stop);
  };
  function move(event: PointerEvent) {
    if (!origin) return;
    if (Math.abs(event.clientX - origin.x) > DRAG_THRESHOLD_PX || Math.abs(event.clientY - origin.y) > DRAG_THRESHOLD_PX) {
      dragged = true;
      stop();
      startDrag();
    }
  }
  return {
    down(event) {
      if ((event.button ?? 0) !== 0 || !startsDrag(event.target)) return false;
      dragged = false;
      origin = { x: event.clientX, y: event.clientY };
      doc.addEventListener('pointermove', move);
      doc.addEventListener('pointerup', stop);
      return true;
    },
    consumeDragged() {
      const was = dragged;
      dragged = false;
      return was;
    },
    dispose: stop,
  };
}
