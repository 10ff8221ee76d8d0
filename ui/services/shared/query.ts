/** Query strings for the list calls: a key is sent only when its value is given. */

export type QueryValue = string | number | boolean | null | undefined;

export function withQuery(path: string, params: Record<string, QueryValue>): string {
  const query = new URLSearchParams();
  for (const [key, value] of Object.entries(params)) {
    if (value === undefined || value === null) continue;
    query.append(key, String(value));
  }
  const text = query.toString();
  return text ? `${path}?${text}` : path;
}

/**
 * A stored thing's id as a path segment. Ids are positive integers; anything else (a number
 * parsed from a bad route, a text that slipped through) is refused before a request is sent, so
 * it can never reach another path.
 */
export function idSegment(id: number): string {
  if (!Number.isSafeInteger(id) || id < 1) throw new TypeError(`Invalid id: ${String(id)}`);
  return String(id);
}
