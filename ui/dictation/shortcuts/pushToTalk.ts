/**
 * What the QC reviewer's floating panel does when the shell reports a press of the push-to-talk
 * key ("floater-mic-toggle"): a toggle, not hold-to-talk. The radiologist's panel does not listen.
 */
import { listen, type UnlistenFn } from '../../core/host';

export const PTT_TOGGLE_EVENT = 'floater-mic-toggle';

/** What the toggle reads from and drives in the panel. */
export interface PushToTalkTarget {
  /** The review's status; a press is ignored while it is "editing" or "saving". */
  reviewStatus(): string;
  userId(): string | null | undefined;
  isRecording(): boolean;
  /** The correction text the dictation continues. */
  correctionText(): string;
  stopRecording(): Promise<unknown> | unknown;
  setFullTranscript(text: string): void;
  startRecording(): Promise<unknown> | unknown;
}

const BUSY_REVIEW = new Set(['editing', 'saving']);

/** The press handler: one toggle at a time, a press during a running toggle is dropped. */
export function createPushToTalkToggle(target: PushToTalkTarget): () => Promise<void> {
  let running = false;
  return async () => {
    if (running || BUSY_REVIEW.has(target.reviewStatus())) return;
    if (!target.userId()) return;
    running = true;
    try {
      if (target.isRecording()) {
        try {
          await target.stopRecording();
        } catch {
          // The engine absorbs its own failures; a failed stop leaves nothing to undo here.
        }
        return;
      }
      try {
        target.setFullTranscript(target.correctionText());
      } catch (error) {
        console.error('Failed to sync correction to dictation buffer:', error);
      }
      try {
        await target.startRecording();
      } catch (error) {
        console.error('Failed to start recording:', error);
      }
    } finally {
      running = false;
    }
  };
}

/** Runs `toggle` on each push-to-talk press; returns the function that stops listening. */
export function listenForPushToTalk(toggle: () => Promise<void> | void): UnlistenFn {
  return listen(PTT_TOGGLE_EVENT, () => {
    void toggle();
  });
}
