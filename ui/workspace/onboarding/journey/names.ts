/** How the journey addresses the user. */

// "Dr" or "Dr." and the spaces after it, at the start, as typed: the screens add "Dr. " themselves.
// The title goes once a space follows it, so names such as "Drake" stay, and typing "Dr." then a
// space leaves an empty field rather than one starting with a space.
const LEADING_TITLE = /^\s*dr\.?\s+/i;

export function stripDoctorTitle(typed: string): string {
  return typed.replace(LEADING_TITLE, '');
}

/** The first word of the trimmed name, or "Doctor" without one. */
export function firstName(name: string): string {
  const first = name.trim().split(/\s+/)[0];
  return first ? first : 'Doctor';
}

/** "Dr. " + name and the specialty, each only when set. */
export function metaParts(name: string, specialty: string): string[] {
  const parts: string[] = [];
  if (name.trim()) parts.push(`Dr. ${name.trim()}`);
  if (specialty) parts.push(specialty);
  return parts;
}
