/** The QC panel opened up: its head of actions, the correction being written, the colour strip. */
import type React from 'react';
import { Check, ClipboardPaste, FilePlus2, FileText, Loader2, Mic, Minus, Moon, Sparkles, Square, Sun } from 'lucide-react';
import { cn } from '../../../core/ui';
import { expandedPlaceholder, stripColors } from './qcPanelView';

const STRIP = stripColors(12);
const STRIP_HEIGHTS = [8, 14, 10, 18, 12, 20, 16, 11, 17, 9, 13, 7];

export interface QcCorrectionsCardProps {
  transition: string;
  recording: boolean;
  dictationReady: boolean;
  editing: boolean;
  busy: boolean;
  saved: boolean;
  hasSource: boolean;
  /** The pasted report, so the reviewer sees which report the corrections are for. */
  source: string;
  hasResult: boolean;
  correction: string;
  interim: string;
  canGenerate: boolean;
  pasteTooltip: string;
  pasteTick: boolean;
  theme: 'light' | 'dark';
  onPointerDown(event: React.PointerEvent): void;
  onClickCapture(event: React.MouseEvent): void;
  onToggleRecording(): void;
  onPaste(): void;
  onGenerate(): void;
  onOpenReport(): void;
  onNewReport(): void;
  onToggleTheme(): void;
  onMinimize(): void;
  onCorrectionChange(text: string): void;
}

function HeadButton({
  label,
  onClick,
  disabled,
  className,
  children,
}: {
  label: string;
  onClick(): void;
  disabled?: boolean;
  className?: string;
  children: React.ReactNode;
}) {
  return (
    <button type="button" aria-label={label} title={label} onClick={onClick} disabled={disabled} className={cn('qc-head-button', className)}>
      {children}
    </button>
  );
}

export function QcCorrectionsCard(props: QcCorrectionsCardProps) {
  const { recording, editing } = props;
  const shown = recording && props.interim.trim() !== '' ? `${props.correction}${props.correction && !/\s$/.test(props.correction) ? ' ' : ''}${props.interim}` : props.correction;
  return (
    <div
      className={cn('qf-floater qc-floater qc-expanded', props.transition)}
      data-mode="expanded"
      onPointerDown={props.onPointerDown}
      onClickCapture={props.onClickCapture}
    >
      <div className="qc-card">
        <div className="qc-card-head">
          <span className="qc-title">
            Quorix QC
            {recording && <span className="qf-rec-dot" aria-label="Recording" />}
            {props.saved && !recording && <span className="qc-saved">· saved</span>}
          </span>
          <span className="qc-head-actions">
            <HeadButton
              label={recording ? 'Stop recording' : 'Record corrections'}
              onClick={props.onToggleRecording}
              disabled={!props.dictationReady || editing}
              className={recording ? 'qc-head-rec' : undefined}
            >
              {recording ? <Square size={14} /> : <Mic size={15} />}
            </HeadButton>
            <HeadButton label={props.pasteTooltip} onClick={props.onPaste} disabled={props.busy} className={cn(props.hasSource && 'qc-head-has-source')}>
              {props.pasteTick ? <Check size={15} /> : <ClipboardPaste size={15} />}
            </HeadButton>
            <HeadButton label={editing ? 'Generating…' : 'Generate edits'} onClick={props.onGenerate} disabled={!props.canGenerate} className="qc-head-generate">
              {editing ? <Loader2 size={15} className="animate-spin" /> : <Sparkles size={15} />}
            </HeadButton>
            {props.hasResult && (
              <HeadButton label="Open edited report" onClick={props.onOpenReport}>
                <FileText size={15} />
              </HeadButton>
            )}
            <HeadButton label="New report" onClick={props.onNewReport} disabled={props.busy}>
              <FilePlus2 size={15} />
            </HeadButton>
            <HeadButton label={props.theme === 'dark' ? 'Light mode' : 'Dark mode'} onClick={props.onToggleTheme}>
              {props.theme === 'dark' ? <Sun size={15} /> : <Moon size={15} />}
            </HeadButton>
            <HeadButton label="Minimize" onClick={props.onMinimize}>
              <Minus size={15} />
            </HeadButton>
          </span>
        </div>
        <textarea
          className="qc-correction"
          aria-label="Correction"
          value={shown}
          readOnly={recording}
          placeholder={expandedPlaceholder(recording, props.hasSource)}
          onChange={(event) => props.onCorrectionChange(event.target.value)}
        />
        {props.hasSource && (
          <div className="qc-card-source" title={props.source}>
            <FileText size={13} />
            <span className="qc-card-source-text">{props.source.replace(/\s+/g, ' ').trim()}</span>
          </div>
        )}
      </div>
      <button type="button" className="qc-strip" aria-label="Collapse" title="Collapse" onClick={props.onMinimize}>
        {STRIP.map((color, i) => (
          <span key={color} style={{ background: color, height: STRIP_HEIGHTS[i] }} />
        ))}
      </button>
    </div>
  );
}
