/**
 * One shortcut setting: the current keys as caps, "Customize" to record new ones, "Save Shortcut"
 * and "Reset to Default". Global shortcuts are stored only after the shell registered them, so the
 * stored value is always one the shell accepted.
 */
import { Fragment, useEffect, useMemo, useReducer, useRef, type KeyboardEvent } from 'react';
import { Button, cn } from '../../core/ui';
import { announceMicShortcutChange } from './micShortcut';
import { cardView, initialCardState, shortcutCardReducer } from './shortcutCardState';
import { SHORTCUT_CARDS, type ShortcutCardVariant } from './shortcutCards';
import { isTakenRefusal, refusalText, registerShortcut } from './shortcutShell';
import { captureShortcut, defaultShortcut, isMacPlatform, shortcutParts, type ShortcutRecord } from './shortcuts';
import { currentShortcut, removeShortcut, writeShortcut } from './shortcutStorage';

export const SAVED_NOTE_MS = 2000;

export interface ShortcutCardProps {
  variant: ShortcutCardVariant;
  /** Mac key symbols and defaults; the platform's own answer unless given. */
  mac?: boolean;
  className?: string;
}

export function ShortcutCard({ variant, mac: macOverride, className }: ShortcutCardProps) {
  const texts = SHORTCUT_CARDS[variant];
  const kind = texts.kind;
  const mac = macOverride ?? isMacPlatform();
  const defaultRecord = useMemo(() => defaultShortcut(kind, mac), [kind, mac]);
  const [state, dispatch] = useReducer(shortcutCardReducer, undefined, () =>
    initialCardState(currentShortcut(kind, mac)),
  );
  const view = cardView(state, kind, defaultRecord);
  const captureBox = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (state.capturing) captureBox.current?.focus();
  }, [state.capturing]);

  useEffect(() => {
    if (!state.saved) return;
    const timer = setTimeout(() => dispatch({ type: 'noteHidden' }), SAVED_NOTE_MS);
    return () => clearTimeout(timer);
  }, [state.saved]);

  /**
   * The capture box takes the focus back when it loses it, except to another card's capture box:
   * two boxes taking it from each other would never stop.
   */
  const keepFocus = (next: EventTarget | null) => {
    if (next instanceof HTMLElement && next.dataset.shortcutCapture !== undefined) return;
    setTimeout(() => captureBox.current?.focus(), 0);
  };

  const onCaptureKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.stopPropagation();
    dispatch({ type: 'captured', capture: captureShortcut(event.nativeEvent, kind, mac) });
  };

  const save = async () => {
    const pending = state.pending;
    if (!pending || !view.canSave || state.busy) return;
    const chosen: ShortcutRecord = { modifiers: pending.modifiers, code: pending.code, display: pending.display };
    if (kind === 'mic') {
      writeShortcut('mic', chosen);
      dispatch({ type: 'saved', current: chosen });
      announceMicShortcutChange();
      return;
    }
    dispatch({ type: 'busy', operation: 'save' });
    try {
      await registerShortcut(kind, chosen);
    } catch (error) {
      const message = refusalText(error) ?? 'Failed to register shortcut';
      const shown = texts.takenMessage && isTakenRefusal(message) ? texts.takenMessage : message;
      dispatch({ type: 'failed', error: shown });
      return;
    }
    writeShortcut(kind, chosen);
    dispatch({ type: 'saved', current: chosen });
  };

  const reset = async () => {
    if (state.busy) return;
    if (kind === 'mic') {
      removeShortcut('mic');
      dispatch({ type: 'saved', current: defaultRecord });
      announceMicShortcutChange();
      return;
    }
    dispatch({ type: 'busy', operation: 'reset' });
    try {
      await registerShortcut(kind, defaultRecord);
    } catch (error) {
      dispatch({ type: 'failed', error: refusalText(error) ?? 'Failed to reset shortcut' });
      return;
    }
    removeShortcut(kind);
    dispatch({ type: 'saved', current: defaultRecord });
  };

  const caps = shortcutParts(view.shown.modifiers, view.shown.code, mac);

  return (
    <section className={cn('rounded-card border border-line bg-surface p-5 shadow-card', className)} aria-label={texts.title}>
      <h3 className="text-body font-semibold text-fg">{texts.title}</h3>
      <p className="mt-1 text-caption text-muted">{texts.description}</p>

      <div className="mt-4 flex flex-wrap items-center gap-1.5" aria-label="Current shortcut">
        {caps.map((part, index) => (
          <Fragment key={`${index}-${part}`}>
            {index > 0 && <span className="text-caption text-muted">+</span>}
            <kbd
              className={cn(
                'min-w-8 rounded-control border px-2 py-1 text-center font-sans text-body',
                view.highlighted ? 'border-accent bg-accent-soft text-accent' : 'border-line bg-surface-2 text-fg',
              )}
            >
              {part}
            </kbd>
          </Fragment>
        ))}
      </div>

      {state.capturing ? (
        <div className="mt-4 flex items-start gap-3">
          <div
            ref={captureBox}
            role="textbox"
            aria-label="Shortcut capture"
            tabIndex={0}
            onKeyDown={onCaptureKeyDown}
            onKeyUp={(event) => event.preventDefault()}
            data-shortcut-capture=""
            onBlur={(event) => keepFocus(event.relatedTarget)}
            className="flex-1 rounded-control border-2 border-dashed border-accent bg-accent-soft px-3 py-2 outline-none"
          >
            <p className="text-body text-fg">{texts.captureLines[0]}</p>
            <p className="text-caption text-muted">{texts.captureLines[1]}</p>
          </div>
          <Button variant="secondary" size="sm" onClick={() => dispatch({ type: 'cancel' })}>
            Cancel
          </Button>
        </div>
      ) : (
        <div className="mt-4 flex flex-wrap items-center gap-2">
          <Button variant="secondary" size="sm" disabled={state.busy !== null} onClick={() => dispatch({ type: 'customize' })}>
            Customize
          </Button>
          {view.canSave && (
            <Button size="sm" disabled={state.busy !== null} onClick={() => void save()}>
              {state.busy === 'save' ? 'Saving...' : 'Save Shortcut'}
            </Button>
          )}
          {view.canReset && (
            <Button variant="ghost" size="sm" disabled={state.busy !== null} onClick={() => void reset()}>
              Reset to Default
            </Button>
          )}
        </div>
      )}

      {state.error && (
        <p role="alert" className="mt-3 rounded-control bg-danger-soft px-3 py-2 text-caption text-danger">
          {state.error}
        </p>
      )}
      {state.saved && (
        <p role="status" className="mt-3 text-caption text-success">
          Shortcut saved successfully
        </p>
      )}
    </section>
  );
}
