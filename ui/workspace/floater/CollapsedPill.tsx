/** The panel at rest: a small pill that offers dictation, or the report once one exists. */
import { Copy, Check, Maximize2, Mic, FilePlus2 } from 'lucide-react';
import type React from 'react';
import { BusyDots, LiveWaveform, Waveform } from './Waveform';

export interface CollapsedPillProps {
  recording: boolean;
  generating: boolean;
  surgical: boolean;
  hasReport: boolean;
  canCopy: boolean;
  copied: boolean;
  showPaused: boolean;
  /** Fixed bar heights (px) to show while recording instead of the live level meter. */
  recordingBars?: readonly number[];
  onPointerDown(event: React.PointerEvent): void;
  onClick(): void;
  onMaximize(): void;
  onCopy(): void;
  onNewReport(): void;
}

export function CollapsedPill(props: CollapsedPillProps) {
  const { recording, generating, hasReport } = props;
  const offersReport = hasReport && !recording && !generating;
  let content: React.ReactNode;
  if (generating) {
    content = (
      <span className="qf-pill-row">
        <BusyDots />
        <span className="qf-pill-label">{props.surgical ? 'Regenerating' : 'Generating'}</span>
      </span>
    );
  } else if (hasReport && !recording) {
    content = (
      <span className="qf-pill-row">
        <button type="button" className="qf-pill-button" onClick={stop(props.onMaximize)} title="Maximize report" aria-label="Maximize report">
          <Maximize2 size={15} />
          <span>Report</span>
        </button>
        <button
          type="button"
          className="qf-pill-button"
          onClick={stop(props.onCopy)}
          disabled={!props.canCopy}
          title={props.copied ? 'Copied' : 'Copy'}
          aria-label={props.copied ? 'Copied' : 'Copy'}
        >
          {props.copied ? <Check size={15} /> : <Copy size={15} />}
          <span>{props.copied ? 'Copied' : 'Copy'}</span>
        </button>
        <button type="button" className="qf-pill-button" onClick={stop(props.onNewReport)} title="New report" aria-label="New report">
          <FilePlus2 size={15} />
        </button>
      </span>
    );
  } else if (recording) {
    content = (
      <span className="qf-pill-row">
        <span className="qf-rec-dot" aria-hidden />
        {props.recordingBars ? (
          <Waveform levels={props.recordingBars.map((height) => height / 18)} maxHeight={18} />
        ) : (
          <LiveWaveform bars={8} maxHeight={18} />
        )}
        <span className="qf-pill-label">Listening</span>
      </span>
    );
  } else if (props.showPaused) {
    content = (
      <span className="qf-pill-row">
        <Waveform levels={[]} bars={8} maxHeight={18} />
        <span className="qf-pill-label">Paused</span>
      </span>
    );
  } else {
    content = (
      <span className="qf-pill-row">
        <span className="qf-pill-mic">
          <Mic size={15} />
        </span>
        <span className="qf-pill-text">
          <span className="qf-pill-label">Ready</span>
          <span className="qf-pill-hint">Click to dictate · no enrollment</span>
        </span>
      </span>
    );
  }
  return (
    <div className="qf-collapsed-wrap">
      <div
        className="collapsed-pill"
        role="button"
        tabIndex={-1}
        data-recording={String(recording)}
        data-report={String(offersReport)}
        onPointerDown={props.onPointerDown}
        onClick={props.onClick}
      >
        {content}
      </div>
      <span className="qf-drag-cue" aria-hidden>
        DRAG TO MOVE
      </span>
    </div>
  );
}

function stop(action: () => void) {
  return (event: React.MouseEvent) => {
    event.stopPropagation();
    action();
  };
}
