/** How the journey addresses the user. */

// "Dr", "Dr." or "DR. " at the start, as typed: the screens add "Dr. " themselves. A bare "Dr"
// needs a space after it, so that names such as "Drake" are left alone.
const LEADING_TITLE = /^\s*dr(?:\.\s*|\s+)/i;

export function stripDoctorTitle(typed: string): string {
  return typed.replace(LEADING_TITLE, '');
}

/** The first word of the trimmed name, or "Doctor" without one. */
export function firstName(name: string): string {
  const first = name.trim().split(/\s+/)[0];
  return first ? first : 'Doctor';
}

/** "Dr. " + name and the specialty, each only when set. */
export function metaParts(name: string, spec: string): string[] {
  const parts: string[] = [];
  if (name.trim()) parts.push(`Dr. ${name.trim()}`);
  if (spec) parts.push(spec);
  return parts;
}
