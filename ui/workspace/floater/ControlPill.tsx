/** The control pills under the dictation bubble and under the report panel. */
import { Check, Copy, FilePlus2, FileText, Minus, Mic, Play, Sparkles } from 'lucide-react';
import { BusyDots, LiveWaveform, Waveform } from './Waveform';
import { formatElapsed } from './windowShape';

export interface ControlPillProps {
  recording: boolean;
  paused: boolean;
  elapsed: number;
  generating: boolean;
  busyLabel: string;
  surgical: boolean;
  hasReport: boolean;
  canGenerate: boolean;
  onToggle(): void;
  onNewReport(): void;
  onOpenReport(): void;
  onMinimize(): void;
  onGenerate(): void;
}

export function ControlPill(props: ControlPillProps) {
  if (props.generating) {
    return (
      <div className="qf-control-pill" data-busy="true">
        <BusyDots />
        <span className="qf-pill-label" data-testid="progress-label">
          {props.busyLabel}
        </span>
      </div>
    );
  }
  const generateTip = props.hasReport ? 'Regenerate report' : 'Generate report';
  return (
    <div className="qf-control-pill">
      {props.recording ? (
        <button type="button" className="qf-ctl qf-ctl-rec" onClick={props.onToggle} title="Pause" aria-label="Pause">
          <LiveWaveform bars={12} maxHeight={26} />
          <span className="qf-time">{formatElapsed(props.elapsed)}</span>
        </button>
      ) : props.paused ? (
        <button type="button" className="qf-ctl qf-ctl-paused" onClick={props.onToggle} title="Resume" aria-label="Resume">
          <Play size={14} />
          <Waveform levels={[]} bars={12} maxHeight={26} />
          <span className="qf-time qf-time-faint">{formatElapsed(props.elapsed)}</span>
        </button>
      ) : (
        <button type="button" className="qf-ctl qf-ctl-mic" onClick={props.onToggle} title="Start recording" aria-label="Start recording">
          <Mic size={16} />
        </button>
      )}
      <span className="qf-ctl-spacer" />
      <button type="button" className="qf-ctl-icon" onClick={props.onNewReport} title="New report" aria-label="New report">
        <FilePlus2 size={16} />
      </button>
      {props.hasReport && (
        <button type="button" className="qf-ctl-icon" onClick={props.onOpenReport} title="Open report" aria-label="Open report">
          <FileText size={16} />
        </button>
      )}
      <button type="button" className="qf-ctl-icon" onClick={props.onMinimize} title="Minimize" aria-label="Minimize">
        <Minus size={16} />
      </button>
      <button
        type="button"
        className="qf-ctl-generate"
        onClick={props.onGenerate}
        disabled={!props.canGenerate}
        title={generateTip}
        aria-label={generateTip}
      >
        <Sparkles size={15} />
        <span>{props.hasReport ? 'Update' : 'Generate'}</span>
      </button>
    </div>
  );
}

export interface ReportControlPillProps {
  generating: boolean;
  busyLabel: string;
  canCopy: boolean;
  copied: boolean;
  onMinimize(): void;
  onCopy(): void;
  onNewCase(): void;
}

export function ReportControlPill(props: ReportControlPillProps) {
  if (props.generating) {
    return (
      <div className="qf-control-pill qf-report-pill" data-busy="true">
        <BusyDots />
        <span className="qf-pill-label" data-testid="progress-label">
          {props.busyLabel}
        </span>
      </div>
    );
  }
  return (
    <div className="qf-control-pill qf-report-pill">
      <button type="button" className="qf-ctl-text" onClick={props.onMinimize} title="Minimize">
        <Minus size={15} />
        <span>Minimize</span>
      </button>
      <button type="button" className="qf-ctl-text qf-ctl-primary" onClick={props.onCopy} disabled={!props.canCopy} title={props.copied ? 'Copied' : 'Copy'}>
        {props.copied ? <Check size={15} /> : <Copy size={15} />}
        <span>{props.copied ? 'Copied' : 'Copy'}</span>
      </button>
      <button type="button" className="qf-ctl-text" onClick={props.onNewCase} title="New case">
        <FilePlus2 size={15} />
        <span>New case</span>
      </button>
    </div>
  );
}
