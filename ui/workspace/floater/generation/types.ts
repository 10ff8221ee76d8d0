/**
 * What the floating panel's generation controller needs from the page and what it offers back.
 * Everything outside the page state comes in through `FloaterGenerationDeps`, so the controller
 * runs against fakes and fake timers in tests.
 */
import type { EventTracker } from '../../../core/events/eventTracker';
import type { AgentOutput } from '../../../core/records/types';
import type { reportService } from '../../../services/report';
import type { SectionRegeneration, SectionRegenerationView } from '../../report/sectionRegeneration';
import type { TemplateChoice } from '../../../services/templates';
import type { FloaterState } from '../floaterState';
import type { FrameScheduler } from './frameBatch';

export type { SectionRegeneration, SectionRegenerationResult, SectionRegenerationView } from '../../report/sectionRegeneration';

export interface FloaterStoreAccess {
  getState(): FloaterState;
  setState(partial: Partial<FloaterState> | ((s: FloaterState) => Partial<FloaterState>)): void;
}

export interface FloaterGenerationDeps {
  store: FloaterStoreAccess;
  reportService: Pick<
    typeof reportService,
    | 'generateReportStream'
    | 'resumeAgeGenderStudyStream'
    | 'resumeTemplateSelectionStream'
    | 'surgicalRegenerateStream'
    | 'fullRegenerateStream'
    | 'updateReport'
    | 'getReportVersions'
  >;
  validateReport(reportId: number): Promise<AgentOutput[]>;
  loadTemplateChoices(): Promise<TemplateChoice[]>;
  tracker: Pick<
    EventTracker,
    | 'setUserId'
    | 'transcriptReceived'
    | 'reportGenerationStarted'
    | 'reportGenerationCompleted'
    | 'reportGenerationError'
    | 'templateAutoMatched'
    | 'templateManuallySelected'
    | 'interruptShown'
    | 'interruptCancelled'
    | 'reportSaved'
    | 'reportRegenerated'
    | 'reportEdited'
  >;
  /** Sends an event to every window ("report-generated"). */
  emitAll(event: string): Promise<void>;
  /** Shell commands (set_floater_report_mode). */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** The page's "enter report mode" (anchor, command, transition); resolves false when it failed. */
  enterReportMode(): Promise<boolean>;
  /** The page's "panel-enter" animation without a command (after an interrupt is answered). */
  showPanelEnter(): void;
  engine: { cancelPrewarm(): void; canResume(): boolean; isRecording(): boolean; stopRecording(): Promise<void> };
  /** The page's report toggle stop (used by "Update report" while recording). */
  stopRecordingForUpdate(): void;
  userId(): string | null;
  /** The report panel's normaliser of pipeline text. */
  normalize(text: string): string;
  createSectionRegeneration(
    baseline: string,
    onChange?: (view: SectionRegenerationView) => void,
  ): SectionRegeneration;
  differenceDisplay: { show(onEnd: () => void, ms?: number): void; cancel(): void };
  log?: Pick<Console, 'log' | 'warn' | 'error'>;
  /**
   * When a stream's messages are applied: by default at the next display frame, so that a burst
   * of messages changes the page state once.
   */
  scheduleFrame?: FrameScheduler;
}

export interface FloaterGeneration {
  /** The generate button without a report, and Option-C. */
  generate(): Promise<void>;
  proceedWithDetails(studyName: string, gender: string): Promise<void>;
  chooseTemplate(templateId: number, templateName?: string): Promise<void>;
  cancelInterrupt(): Promise<void>;
  /** "Update report": runs now, or after recording settles. */
  requestUpdate(isRecording: boolean): void;
  /** The page calls it whenever recording has stopped; runs a wanted update. */
  recordingSettled(): void;
  /** "Regenerate report" in expanded mode. */
  regenerateFromExpanded(): Promise<void>;
  surgicalRegenerate(): Promise<void>;
  changeTemplate(templateId: number): Promise<void>;
  fetchVersions(): Promise<void>;
  selectVersion(versionId: number): void;
  backToLatest(): void;
  validate(): Promise<void>;
  loadTemplates(): Promise<void>;
  /** Clears the reveal and save timers. */
  dispose(): void;
}
