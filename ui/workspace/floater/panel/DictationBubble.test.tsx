import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DictationBubble, highlightWords, recordingHtml, type DictationBubbleProps } from './DictationBubble';

describe('highlightWords', () => {
  it.each([
    ['digits and measurements', 'nodule 5mm, 2 cm', [['nodule ', 'plain'], ['5mm,', 'num'], [' ', 'plain'], ['2', 'num'], [' ', 'plain'], ['cm', 'num']]],
    ['number words in any case', 'Twenty Pack-Years', [['Twenty', 'num'], [' ', 'plain'], ['Pack-Years', 'num']]],
    ['fillers with punctuation', 'um, the liver... Hmm', [['um,', 'filler'], [' the liver... ', 'plain'], ['Hmm', 'filler']]],
    ['words that only contain a number word', 'someone tone', [['someone tone', 'plain']]],
  ])('%s', (_name, text, tokens) => {
    expect(highlightWords(text).map((token) => [token.text, token.kind])).toEqual(tokens);
  });

  it('gives the text back unchanged when joined', () => {
    const text = '  so the  lesion\nmeasures twelve point five mm  ';
    expect(highlightWords(text).map((token) => token.text).join('')).toBe(text);
  });
});

describe('recordingHtml', () => {
  const CARET = '<span class="qf-caret" aria-hidden="true"></span>';
  it.each([
    ['caret at the end', 'No bleed', 'and no mass', 8, `No bleed <span class="qf-interim">and no mass</span>${CARET}`],
    ['caret past the end', 'No bleed ', 'mass', 40, `No bleed <span class="qf-interim">mass</span>${CARET}`],
    ['caret in the middle', 'No bleed. Normal.', 'small', 9, `No bleed. <span class="qf-interim">small</span>${CARET} Normal.`],
    ['no interim words', 'A & B', '', 5, `A &amp; B${CARET}`],
    ['empty transcript', '', 'first', 0, `<span class="qf-interim">first</span>${CARET}`],
  ])('%s', (_name, transcript, interim, caret, html) => {
    expect(recordingHtml(transcript, interim, caret)).toBe(html);
  });
});

function renderBubble(props: Partial<DictationBubbleProps> = {}) {
  const handlers = { onCaretChange: vi.fn(), onTranscriptChange: vi.fn(), onPauseClick: vi.fn() };
  const all: DictationBubbleProps = { transcript: '', interimTranscript: '', isRecording: false, caret: 0, stateWord: 'Ready', ...handlers, ...props };
  const view = render(<DictationBubble {...all} />);
  return { ...view, ...handlers, props: all, field: screen.getByRole('textbox', { name: 'Dictation' }) };
}

describe('DictationBubble', () => {
  it('shows the placeholder only when empty, idle and not focused', () => {
    const { field, rerender, props } = renderBubble({ stateWord: 'Ready' });
    expect(screen.getByText('Speak or type to dictate…')).toBeInTheDocument();
    expect(screen.getByText('Ready')).toBeInTheDocument();
    fireEvent.focus(field);
    expect(screen.queryByText('Speak or type to dictate…')).toBeNull();
    fireEvent.blur(field);
    rerender(<DictationBubble {...props} isRecording stateWord="Listening" />);
    expect(screen.queryByText('Speak or type to dictate…')).toBeNull();
  });

  it('highlights numbers and fillers when not recording', () => {
    const { field } = renderBubble({ transcript: 'um 5 mm nodule' });
    expect(field.querySelector('.qf-tok-filler')?.textContent).toBe('um');
    expect(Array.from(field.querySelectorAll('.qf-tok-num')).map((el) => el.textContent)).toEqual(['5', 'mm']);
    expect(field).toHaveAttribute('contenteditable', 'true');
  });

  it('shows interim words and the caret while recording, and a click pauses', () => {
    const { field, onPauseClick, onCaretChange } = renderBubble({ transcript: 'No bleed', interimTranscript: 'and', isRecording: true, caret: 8, stateWord: 'Listening' });
    expect(field).toHaveAttribute('contenteditable', 'false');
    expect(field).toHaveAttribute('title', 'Click to pause & edit');
    expect(field.querySelector('.qf-interim')?.textContent).toBe('and');
    expect(field.querySelector('.qf-caret')).not.toBeNull();
    fireEvent.click(field);
    expect(onPauseClick).toHaveBeenCalledTimes(1);
    expect(onCaretChange).not.toHaveBeenCalled();
  });

  it('reports typed text on input and on leaving, and the caret on click', () => {
    const { field, onTranscriptChange, onCaretChange } = renderBubble({ transcript: 'No bleed' });
    field.focus();
    field.textContent = 'No bleed seen';
    fireEvent.input(field);
    expect(onTranscriptChange).toHaveBeenLastCalledWith('No bleed seen');
    const range = document.createRange();
    range.setStart(field.firstChild!, 3);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    fireEvent.click(field);
    expect(onCaretChange).toHaveBeenLastCalledWith(3);
    fireEvent.blur(field);
    expect(onTranscriptChange).toHaveBeenCalledTimes(2);
  });

  it('is not redrawn while focused and showing the transcript, so the caret stays', () => {
    const { field, rerender, props } = renderBubble({ transcript: 'No bleed' });
    field.focus();
    field.textContent = 'No bleed 5';
    const typed = field.firstChild;
    rerender(<DictationBubble {...props} transcript="No bleed 5" />);
    expect(field.firstChild).toBe(typed);
    expect(field.querySelector('.qf-tok-num')).toBeNull();

    rerender(<DictationBubble {...props} transcript="Dictated elsewhere 7" />);
    expect(field.querySelector('.qf-tok-num')?.textContent).toBe('7');
  });

  it('hands the field to the page through bodyRef', () => {
    const bodyRef = { current: null as HTMLDivElement | null };
    const { field } = renderBubble({ bodyRef });
    expect(bodyRef.current).toBe(field);
  });
});
