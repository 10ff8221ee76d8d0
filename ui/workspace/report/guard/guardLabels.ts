/** How a guard finding reads on screen. */
import type { GuardFinding } from './meaningGuard';

export function findingTitle(finding: GuardFinding): string {
  switch (finding.kind) {
    case 'negation':
      return 'Negation differs from dictation';
    case 'laterality':
      return 'Side differs from dictation';
    case 'number':
      return finding.dictated === null ? 'Number not dictated' : 'Measurement differs from dictation';
    case 'dropped':
      return 'Dictated finding not in report';
  }
}

/** The tooltip of a finding: what was dictated, and what the report says. */
export function findingTooltip(finding: GuardFinding): string {
  const dictated = finding.dictated === null ? 'You dictated: nothing for this' : `You dictated: “${finding.dictated}”`;
  return finding.report === null ? dictated : `${dictated}\nReport says: “${finding.report}”`;
}

/** A line's key for finding it again in the editor: markers, bullets and case do not count. */
export function lineKey(line: string): string {
  return line
    .replace(/\*\*/g, '')
    .replace(/^\s*(?:#{1,6}|[•‣◦·*+-]|\d{1,2}[.)])\s+/, '')
    .trim()
    .toLowerCase()
    .replace(/\s+/g, ' ');
}
