/**
 * How a final chunk from the speech service joins the running transcript: capitals after a
 * sentence end, a colon, a dash or a line end, and exactly one trailing space after every chunk.
 */

function capitaliseFirst(text: string): string {
  return text === '' ? text : text.charAt(0).toUpperCase() + text.slice(1);
}

/**
 * The text to append to `transcriptSoFar` for the final `chunk`. The first matching rule wins:
 * a transcript ending in ". " starts a new sentence; one ending in ".", "-" or ":" gets a
 * separating space and a capital; an empty transcript or one ending in CR LF gets a capital;
 * otherwise " ," inside the chunk is tightened to ",". A line feed alone is not a line end.
 */
export function normalizeFinalChunk(chunk: string, transcriptSoFar: string): string {
  const last = transcriptSoFar.slice(-1);
  let text: string;
  if (transcriptSoFar.endsWith('. ')) {
    text = capitaliseFirst(chunk.trim());
  } else if (last === '.' || last === '-' || last === ':') {
    // The separating space is the one leading space the result keeps.
    return (' ' + capitaliseFirst(chunk.trim())).trimEnd() + ' ';
  } else if (transcriptSoFar === '' || transcriptSoFar.endsWith('\r\n')) {
    text = capitaliseFirst(chunk.trim());
  } else {
    text = chunk.includes(',') ? chunk.split(' ,').join(',') : chunk;
  }
  return text.trim() + ' ';
}
