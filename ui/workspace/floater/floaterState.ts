/**
 * The floating panel's page state. It lives in memory only (nothing is kept across starts; the
 * work in progress is kept by the draft store instead) and is shared by the page, its generation
 * controller and its tests through one zustand store.
 */
import { create } from 'zustand';
import type { AgentOutput } from '../../core/records/types';
import type { InterruptData, StepTemplate } from '../../services/report';
import type { TemplateChoice } from '../../services/templates';

export type FloaterMode = 'collapsed' | 'expanded' | 'report';
export type FloaterTransition = '' | 'expand-from-collapsed' | 'expanded-enter' | 'panel-enter' | 'panel-exit';
export type DictationTarget = 'transcript' | 'report';
export type ReportTab = 'report' | 'dictation';
export type LoadingSection = 'observation' | 'impression' | null;

/** The report the panel is working on. `report_id` is 0 until the server names it. */
export interface CurrentReport {
  report_id: number;
  status?: string;
  patient_metadata?: { age?: number; gender?: string; [key: string]: unknown };
  template?: StepTemplate & { template_name?: string };
  restructure_report?: string;
}

export interface FloaterVersion {
  version_id: number;
  version_number: number;
  created_at: string;
  content: string;
}

/** The line-by-line reveal of a generation that arrives in phases. */
export interface PhasedStreaming {
  active: boolean;
  shellProse: string;
  observationProse: string;
  impressionProse: string;
  /** The lines being revealed, one every reveal step. */
  lineBuffer: string[];
  revealedCount: number;
  /** A final text that arrived while lines were still being revealed. */
  parkedFinalText: string | null;
  loadingSection: LoadingSection;
}

/** A question from the pipeline, shown as a card until it is answered or cancelled. */
export interface PendingInterrupt {
  reportId: number;
  data: InterruptData;
  /** What the extractor had found before the pipeline stopped. */
  noted: { age: number | null; gender: string | null; studyName: string | null };
}

/** A section-by-section regeneration in progress or on display. */
export interface SurgicalState {
  regeneratingSections: string[];
  workingText: string;
  added: string[];
  removed: string[];
}

export interface FloaterState {
  mode: FloaterMode;
  transition: FloaterTransition;
  transcript: string;
  lastGeneratedTranscript: string;
  instructionHistory: string[];
  caret: number;
  dictationTarget: DictationTarget;
  reportCaret: number;
  lastFinalTranscript: string;
  everRecorded: boolean;
  currentReport: CurrentReport | null;
  reportText: string;
  /**
   * The text to draw instead of `reportText` while a section-by-section regeneration streams
   * and while its differences are on display; null draws `reportText`.
   */
  displayText: string | null;
  generatedText: string;
  editCount: number;
  regenerationCount: number;
  generating: boolean;
  surgicalRegenerating: boolean;
  progressiveWaiting: boolean;
  validating: boolean;
  /** The furthest pipeline step reached, or null before the first one. */
  stage: string | null;
  phased: PhasedStreaming;
  interrupt: PendingInterrupt | null;
  versions: FloaterVersion[];
  viewedVersionId: number | null;
  tab: ReportTab;
  undoStack: string[];
  redoStack: string[];
  validationResults: AgentOutput[];
  surgical: SurgicalState;
  templates: TemplateChoice[];
  reportAnchor: { x: number; y: number } | null;
  copied: boolean;
}

export const emptyPhased = (): PhasedStreaming => ({
  active: false,
  shellProse: '',
  observationProse: '',
  impressionProse: '',
  lineBuffer: [],
  revealedCount: 0,
  parkedFinalText: null,
  loadingSection: null,
});

export const emptySurgical = (): SurgicalState => ({ regeneratingSections: [], workingText: '', added: [], removed: [] });

export const initialFloaterState = (): FloaterState => ({
  mode: 'collapsed',
  transition: '',
  transcript: '',
  lastGeneratedTranscript: '',
  instructionHistory: [],
  caret: 0,
  dictationTarget: 'transcript',
  reportCaret: 0,
  lastFinalTranscript: '',
  everRecorded: false,
  currentReport: null,
  reportText: '',
  displayText: null,
  generatedText: '',
  editCount: 0,
  regenerationCount: 0,
  generating: false,
  surgicalRegenerating: false,
  progressiveWaiting: false,
  validating: false,
  stage: null,
  phased: emptyPhased(),
  interrupt: null,
  versions: [],
  viewedVersionId: null,
  tab: 'report',
  undoStack: [],
  redoStack: [],
  validationResults: [],
  surgical: emptySurgical(),
  templates: [],
  reportAnchor: null,
  copied: false,
});

export const useFloaterStore = create<FloaterState>(() => initialFloaterState());

/** Back to a fresh page (tests, and a sign-out). */
export function resetFloaterState(): void {
  useFloaterStore.setState(initialFloaterState(), true);
}
