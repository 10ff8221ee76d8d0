/**
 * The live dictation of the expanded panel: the transcript as editable text with numbers and
 * filler words highlighted, and while recording the committed text, the words still being
 * recognised and a blinking caret where the next words will land.
 */
import { useCallback, useLayoutEffect, useRef, useState, type Ref } from 'react';
import { cn } from '../../../core/ui';
import { highlightedHtml } from './highlightWords';
import { caretOffset, readBodyText } from './readBack';
import { escapeHtml } from './reportLines';
import './panel.css';

export { highlightWords } from './highlightWords';
export type { HighlightToken, WordKind } from './highlightWords';

export type DictationStateWord = 'Listening' | 'Paused' | 'Ready';

export interface DictationBubbleProps {
  transcript: string;
  interimTranscript: string;
  isRecording: boolean;
  /** Where new words are inserted in the transcript. */
  caret: number;
  stateWord: DictationStateWord;
  onCaretChange(offset: number): void;
  onTranscriptChange(text: string): void;
  onPauseClick(): void;
  /** The editable field, for the page's sizing and focus. */
  bodyRef?: Ref<HTMLDivElement>;
}

const CARET = '<span class="qf-caret" aria-hidden="true"></span>';

/**
 * The field's HTML while recording: the text before the caret, the interim words (after a space
 * when the text before them does not end in one), the caret, then the rest of the text.
 */
export function recordingHtml(transcript: string, interim: string, caret: number): string {
  const at = Math.max(0, Math.min(caret, transcript.length));
  const before = transcript.slice(0, at);
  const after = transcript.slice(at);
  const spacer = interim !== '' && before !== '' && !/\s$/.test(before) ? ' ' : '';
  const pending = interim === '' ? '' : `${spacer}<span class="qf-interim">${escapeHtml(interim)}</span>`;
  return `${escapeHtml(before)}${pending}${CARET}${escapeHtml(after)}`;
}

function assignRef<T>(ref: Ref<T> | undefined, value: T | null): void {
  if (typeof ref === 'function') ref(value);
  else if (ref) (ref as { current: T | null }).current = value;
}

export function DictationBubble({
  transcript,
  interimTranscript,
  isRecording,
  caret,
  stateWord,
  onCaretChange,
  onTranscriptChange,
  onPauseClick,
  bodyRef,
}: DictationBubbleProps) {
  const fieldRef = useRef<HTMLDivElement | null>(null);
  const [focused, setFocused] = useState(false);

  const setField = useCallback(
    (element: HTMLDivElement | null) => {
      fieldRef.current = element;
      assignRef(bodyRef, element);
    },
    [bodyRef],
  );

  useLayoutEffect(() => {
    const field = fieldRef.current;
    if (!field) return;
    if (!isRecording) {
      // While the user types, the field already shows the transcript; redrawing would move the caret.
      if (field.ownerDocument.activeElement === field && readBodyText(field) === transcript) return;
      field.innerHTML = highlightedHtml(transcript);
      return;
    }
    field.innerHTML = recordingHtml(transcript, interimTranscript, caret);
    field.querySelector('.qf-caret')?.scrollIntoView?.({ block: 'nearest' });
  }, [transcript, interimTranscript, isRecording, caret]);

  const reportCaret = () => {
    if (fieldRef.current) onCaretChange(caretOffset(fieldRef.current));
  };
  const reportText = () => {
    if (fieldRef.current && !isRecording) onTranscriptChange(readBodyText(fieldRef.current));
  };

  const showPlaceholder = transcript === '' && !isRecording && !focused;
  const stateTone = stateWord === 'Listening' ? 'bg-danger' : stateWord === 'Paused' ? 'bg-warning' : 'bg-muted';

  return (
    <section className="qf-bubble" aria-label="Live dictation">
      <header className="qf-bubble-head">
        <span className="text-caption font-semibold text-fg">Live dictation</span>
        <span className="flex items-center gap-1.5 text-caption text-muted" data-testid="bubble-state">
          <span aria-hidden="true" className={cn('h-1.5 w-1.5 rounded-full', stateTone, stateWord === 'Listening' && 'qf-live-dot')} />
          {stateWord}
        </span>
      </header>
      <div className="relative">
        {showPlaceholder && (
          <span aria-hidden="true" className="qf-bubble-placeholder">
            Speak or type to dictate…
          </span>
        )}
        <div
          ref={setField}
          role="textbox"
          aria-multiline="true"
          aria-label="Dictation"
          aria-placeholder="Speak or type to dictate…"
          tabIndex={0}
          contentEditable={!isRecording}
          spellCheck={false}
          title={isRecording ? 'Click to pause & edit' : undefined}
          className={cn('qf-bubble-text', isRecording && 'qf-bubble-recording')}
          onClick={() => (isRecording ? onPauseClick() : reportCaret())}
          onKeyUp={() => {
            if (!isRecording) reportCaret();
          }}
          onInput={reportText}
          onFocus={() => setFocused(true)}
          onBlur={() => {
            setFocused(false);
            reportText();
          }}
        />
      </div>
    </section>
  );
}
