/**
 * Applying a section-by-section regeneration stream to a report. The stream first says which
 * sections it will touch (or that the whole report must be rebuilt), then sends each section's new
 * body. Two texts are kept: the working text, which becomes the report text, and the displayed
 * text, which shows the new bodies and, once the stream is done, the lines they dropped.
 */
import { needsFullRebuild, type ChangeAnalysisData, type SectionCompleteData } from '../../services/report';
import { extractSectionBody, replaceSection, sectionKey } from './sections';

/** How long the differences stay on screen after a regeneration. */
export const DIFFERENCE_DISPLAY_MS = 10_000;

/** What to draw: the displayed text with `renderDiffHtml` and these sections and line sets. */
export interface SectionRegenerationView {
  displayed: string;
  regenerating: string[];
  added: string[];
  removed: string[];
}

export interface SectionRegenerationResult {
  /** The sections whose lines changed, as the server named them; empty when nothing changed. */
  changedSections: string[];
  view: SectionRegenerationView;
  workingText: string;
}

export interface SectionRegeneration {
  handlers: {
    onChangeAnalysis(data: ChangeAnalysisData): void;
    onFullRebuildRedirect(): void;
    onSectionComplete(data: SectionCompleteData): void;
  };
  fullRebuildNeeded(): boolean;
  workingText(): string;
  /** What to draw while the stream runs. */
  view(): SectionRegenerationView;
  /** The stream is done: removed lines go back at the top of their sections and the sets become the unions. */
  finish(): SectionRegenerationResult;
}

interface SectionDifference {
  section: string;
  removed: string[];
  added: string[];
}

/** Trimmed, non-empty lines. */
function meaningfulLines(lines: string[]): string[] {
  return lines.map((line) => line.trim()).filter((line) => line !== '');
}

function union(lists: string[][]): string[] {
  return [...new Set(lists.flat())];
}

export function createSectionRegeneration(
  baseline: string,
  onChange?: (view: SectionRegenerationView) => void,
): SectionRegeneration {
  let working = baseline;
  let displayed = baseline;
  let regenerating: string[] = [];
  let added: string[] = [];
  let removed: string[] = [];
  let fullRebuild = false;
  // Keyed by section name in upper case; a section sent twice keeps its latest difference.
  const differences = new Map<string, SectionDifference>();

  const view = (): SectionRegenerationView => ({ displayed, regenerating: [...regenerating], added: [...added], removed: [...removed] });
  const changed = () => onChange?.(view());

  return {
    handlers: {
      onChangeAnalysis(data) {
        if (needsFullRebuild(data)) fullRebuild = true;
        else regenerating = Array.isArray(data.affected_sections) ? [...data.affected_sections] : [];
        changed();
      },

      onFullRebuildRedirect() {
        fullRebuild = true;
        changed();
      },

      onSectionComplete({ section, content }) {
        working = replaceSection(working, section, content);
        const oldLines = meaningfulLines(extractSectionBody(baseline, section));
        const newLines = meaningfulLines(content.split('\n'));
        const oldSet = new Set(oldLines);
        const newSet = new Set(newLines);
        const difference = {
          section,
          removed: oldLines.filter((line) => !newSet.has(line)),
          added: newLines.filter((line) => !oldSet.has(line)),
        };
        const key = sectionKey(section);
        if (difference.removed.length > 0 || difference.added.length > 0) differences.set(key, difference);
        else differences.delete(key);
        displayed = replaceSection(displayed, section, content);
        regenerating = regenerating.filter((name) => sectionKey(name) !== key);
        changed();
      },
    },

    fullRebuildNeeded: () => fullRebuild,
    workingText: () => working,
    view,

    finish() {
      regenerating = [];
      const entries = [...differences.values()];
      differences.clear();
      if (entries.length === 0) {
        displayed = working;
        added = [];
        removed = [];
      } else {
        for (const { section, removed: lines } of entries) {
          if (lines.length === 0) continue;
          const body = extractSectionBody(displayed, section).join('\n');
          displayed = replaceSection(displayed, section, `${lines.join('\n')}\n${body}`);
        }
        removed = union(entries.map((entry) => entry.removed));
        added = union(entries.map((entry) => entry.added));
      }
      changed();
      return { changedSections: entries.map((entry) => entry.section), view: view(), workingText: working };
    },
  };
}

/** One pending difference display at a time: `show` cancels an earlier pending one. */
export class DifferenceDisplay {
  private timer: ReturnType<typeof setTimeout> | null = null;

  show(onEnd: () => void, ms: number = DIFFERENCE_DISPLAY_MS): void {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      onEnd();
    }, ms);
  }

  cancel(): void {
    if (this.timer === null) return;
    clearTimeout(this.timer);
    this.timer = null;
  }

  get pending(): boolean {
    return this.timer !== null;
  }
}
