/**
 * Where final dictation lands in the panel: in the transcript at its caret, or in the report text
 * at the report caret. Pure functions over text and caret positions.
 */

export interface TextAtCaret {
  text: string;
  caret: number;
}

const endsInSpace = (text: string) => /\s$/.test(text);
const startsWithSpace = (text: string) => /^\s/.test(text);

/**
 * The part of the engine's full final transcript beyond what was seen last; empty when nothing new
 * arrived (or the engine started over with a shorter text).
 */
export function newFinalChunk(lastSeen: string, full: string): string {
  if (!full.startsWith(lastSeen)) return full.length > lastSeen.length ? full.slice(lastSeen.length) : '';
  return full.slice(lastSeen.length);
}

/**
 * Inserts a final chunk into the transcript. After a generated report, dictation that follows the
 * generated part becomes a separate instruction ("; "); otherwise words are joined by one space.
 */
export function insertIntoTranscript(
  transcript: string,
  caretAt: number,
  chunk: string,
  lastGeneratedTranscript: string,
): TextAtCaret {
  const piece = chunk.trim();
  const caret = Math.max(0, Math.min(caretAt, transcript.length));
  const before = transcript.slice(0, caret);
  const after = transcript.slice(caret);
  let head = before;
  let lead = '';
  if (lastGeneratedTranscript !== '' && caret >= lastGeneratedTranscript.length && before.trim() !== '' && !before.endsWith('; ')) {
    // A separate instruction; trailing spaces before the separator are dropped.
    head = before.replace(/\s+$/, '');
    lead = '; ';
  } else if (before !== '' && !endsInSpace(before)) {
    lead = ' ';
  }
  const trail = after !== '' && !startsWithSpace(after) ? ' ' : '';
  return { text: head + lead + piece + trail + after, caret: head.length + lead.length + piece.length };
}

/** Inserts a final chunk into the report text at the report caret, with spaces where needed. */
export function insertIntoReport(reportText: string, caretAt: number, chunk: string): TextAtCaret {
  const piece = chunk.trim();
  const caret = Math.max(0, Math.min(caretAt, reportText.length));
  const before = reportText.slice(0, caret);
  const after = reportText.slice(caret);
  const lead = before !== '' && !endsInSpace(before) ? ' ' : '';
  const trail = after !== '' && !startsWithSpace(after) ? ' ' : '';
  return { text: before + lead + piece + trail + after, caret: before.length + lead.length + piece.length };
}

/** A chunk dictated into the report is also kept in the transcript, as its own instruction. */
export function appendAsInstruction(transcript: string, chunk: string): string {
  const piece = chunk.trim();
  return transcript === '' ? piece : `${transcript}; ${piece}`;
}

/** The pending words appended before a full stop, so that none are lost. */
export function appendPending(transcript: string, interim: string): string {
  const piece = interim.trim();
  if (piece === '') return transcript;
  return transcript === '' || endsInSpace(transcript) ? transcript + piece : `${transcript} ${piece}`;
}
