/**
 * The pop-over under the Regenerate button: a change instruction, dictated or typed, and the
 * instructions given before. Dictation fills the instruction here and never the report.
 */
import { Mic, Send, Square, X } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { eventTracker } from '../../../core/events/eventTracker';
import { formatDuration } from '../../../core/records/time';
import { IconButton, Spinner, cn } from '../../../core/ui';
import { useDictationBinding } from '../../../dictation/engine';
import { historyLabel, instructionPlaceholder } from './detailModel';

export const INITIALIZING_MS = 500;
const GAP_PX = 8;

export interface RegeneratePanelProps {
  open: boolean;
  anchor: RefObject<HTMLElement | null>;
  userId: string;
  regenerating: boolean;
  history: string[];
  onClose(): void;
  onSubmit(instruction: string): void;
}

/** Where the panel sits: under its anchor, right edges aligned. */
function usePlacement(open: boolean, anchor: RefObject<HTMLElement | null>) {
  const [place, setPlace] = useState({ top: 0, right: 0 });
  useLayoutEffect(() => {
    if (!open) return;
    const update = () => {
      const rect = anchor.current?.getBoundingClientRect();
      if (rect) setPlace({ top: rect.bottom + GAP_PX, right: window.innerWidth - rect.right });
    };
    update();
    window.addEventListener('resize', update);
    window.addEventListener('scroll', update, true);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('scroll', update, true);
    };
  }, [open, anchor]);
  return place;
}

export function RegeneratePanel({ open, anchor, userId, regenerating, history, onClose, onSubmit }: RegeneratePanelProps) {
  const [text, setText] = useState('');
  const [liveFinal, setLiveFinal] = useState('');
  const [liveInterim, setLiveInterim] = useState('');
  const [initializing, setInitializing] = useState(false);
  const [, setComplete] = useState(false);
  const panelRef = useRef<HTMLDivElement>(null);
  const initTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const binding = useDictationBinding({
    userId,
    autoInitialize: true,
    onRecordingComplete: (finalText) => {
      setComplete(true);
      setText(finalText);
    },
    onTranscriptUpdate: (full, interim) => {
      setLiveFinal(full);
      setLiveInterim(interim);
    },
    onError: (error) => console.warn('Regenerate panel dictation error:', error),
  });
  const { isRecording, stopRecording, startRecording } = binding;

  const clearTexts = useCallback(() => {
    setLiveFinal('');
    setLiveInterim('');
    setText('');
    setComplete(false);
  }, []);

  // Opening and closing both start from empty texts.
  const [shownOpen, setShownOpen] = useState(open);
  if (shownOpen !== open) {
    setShownOpen(open);
    setLiveFinal('');
    setLiveInterim('');
    setText('');
    setComplete(false);
  }

  // Closing stops a running recording.
  useEffect(() => {
    if (!open && isRecording) void stopRecording();
  }, [open, isRecording, stopRecording]);

  useEffect(
    () => () => {
      if (initTimer.current !== null) clearTimeout(initTimer.current);
    },
    [],
  );

  // A mouse-down outside both the panel and its button closes the panel.
  useEffect(() => {
    if (!open) return;
    const onMouseDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (panelRef.current?.contains(target) || anchor.current?.contains(target)) return;
      onClose();
    };
    document.addEventListener('mousedown', onMouseDown);
    return () => document.removeEventListener('mousedown', onMouseDown);
  }, [open, anchor, onClose]);

  const place = usePlacement(open, anchor);

  const toggleRecording = async () => {
    if (initializing || regenerating) return;
    if (isRecording) {
      await stopRecording();
      return;
    }
    setInitializing(true);
    setLiveFinal('');
    setLiveInterim('');
    setComplete(false);
    await startRecording();
    initTimer.current = setTimeout(() => {
      initTimer.current = null;
      setInitializing(false);
    }, INITIALIZING_MS);
  };

  const canSubmit = text.trim() !== '' && !isRecording && !regenerating && !initializing;
  const submit = () => {
    if (!canSubmit) return;
    const instruction = text.trim();
    eventTracker.transcriptReceived(instruction.length);
    onSubmit(instruction);
    clearTexts();
  };

  if (!open) return null;
  const shown = isRecording ? [liveFinal, liveInterim].filter(Boolean).join(' ') : text;

  return (
    <div
      ref={panelRef}
      role="dialog"
      aria-label="Regenerate"
      className="regenerate-panel fixed z-40 flex w-[380px] flex-col rounded-card border border-line bg-surface p-3 shadow-card"
      style={{ top: place.top, right: place.right, maxHeight: history.length > 0 ? 420 : 300 }}
    >
      <div className="mb-2 flex items-center gap-2">
        <span className="font-medium text-fg">Regenerate</span>
        {isRecording && (
          <span className="flex items-center gap-1 text-caption text-danger" aria-label="Recording">
            <span className="h-2 w-2 animate-pulse rounded-full bg-danger" />
            {formatDuration(binding.duration)}
          </span>
        )}
        <span className="flex-1" />
        <IconButton label={isRecording ? 'Stop recording' : 'Start recording'} onClick={() => void toggleRecording()} disabled={regenerating || initializing}>
          {initializing ? <Spinner size={14} /> : isRecording ? <Square size={14} /> : <Mic size={16} />}
        </IconButton>
        <IconButton label="Submit" onClick={submit} disabled={!canSubmit}>
          <Send size={16} />
        </IconButton>
        <IconButton label="Close" onClick={onClose}>
          <X size={16} />
        </IconButton>
      </div>
      {history.length > 0 && (
        <ol className="mb-2 max-h-32 overflow-y-auto text-caption" aria-label="Earlier instructions">
          {history.map((instruction, index) => (
            <li key={index} className="mb-1">
              <span className="font-medium text-muted">{historyLabel(index)}: </span>
              <span className="text-fg">{instruction}</span>
            </li>
          ))}
        </ol>
      )}
      <textarea
        aria-label="Change instruction"
        className={cn('min-h-24 flex-1 resize-none rounded-control border border-line bg-canvas p-2 text-body text-fg')}
        value={shown}
        readOnly={isRecording || regenerating}
        placeholder={instructionPlaceholder({ initializing, recording: isRecording, regenerating, hasHistory: history.length > 0 })}
        onChange={(event) => setText(event.target.value)}
      />
    </div>
  );
}
