/**
 * The report panel of the floating panel's report mode: header, tabs, the report body (or the
 * source dictation) and the footer. It holds no report state of its own: it draws the values it
 * is given and reports what the user does through its callbacks.
 */
import { useLayoutEffect, useRef } from 'react';
import { Mic } from 'lucide-react';
import { Button, Spinner, cn } from '../../../core/ui';
import type { TemplateChoice } from '../../../services/templates';
import type { ValidationFlag } from '../../../services/validator';
import { GuardStrip } from '../../report/guard/GuardFindingList';
import type { GuardFinding } from '../../report/guard/meaningGuard';
import type { FloaterVersion, LoadingSection, ReportTab } from '../floaterState';
import { ReportBody } from './ReportBody';
import { TemplateChip, VersionToggle, patientLabel } from './ReportHeader';
import './panel.css';

export interface ReportPanelProps {
  studyName: string | null;
  patientAge: number | null;
  patientGender: string | null;
  templateName: string | null;
  templates: TemplateChoice[];
  currentTemplateId: number | null;
  canChangeTemplate: boolean;
  versions: FloaterVersion[];
  viewedVersionId: number | null;
  tab: ReportTab;
  reportText: string;
  readOnly: boolean;
  viewedVersionNumber: number | null;
  generating: boolean;
  surgicalRegenerating: boolean;
  progressiveWaiting: boolean;
  loadingSection: LoadingSection;
  regeneratingSections: string[];
  added: string[];
  removed: string[];
  flags: ValidationFlag[];
  transcript: string;
  interimTranscript: string;
  isRecording: boolean;
  showUpdateReport: boolean;
  nextCaseDisabled: boolean;
  /** After dictation was inserted into the report: put the caret here on the next drawing. */
  restoreCaret?: number | null;
  /** The meaning-change guard's open findings on the report text. */
  guardFindings?: readonly GuardFinding[];
  onAcceptFinding?(id: string): void;
  onTextChange(text: string): void;
  onBodyInteraction(caret: number): void;
  onTabChange(tab: ReportTab): void;
  onSelectVersion(versionId: number): void;
  onBackToLatest(): void;
  onTemplateChange(templateId: number): void;
  onTranscriptChange(text: string): void;
  onDictateMore(): void;
  onUpdateReport(): void;
  onNextCase(): void;
}

const TABS: { value: ReportTab; label: string }[] = [
  { value: 'report', label: 'Report' },
  { value: 'dictation', label: 'Dictation' },
];

function Shimmer({ header }: { header: string }) {
  return (
    <div className="report-skeleton" role="status" aria-label="Waiting for the report">
      <div className="report-section-header">{header}</div>
      {[92, 78, 85, 60].map((width) => (
        <div key={width} className="qf-shimmer-line" style={{ width: `${width}%` }} />
      ))}
    </div>
  );
}

interface SourceDictationProps {
  transcript: string;
  interimTranscript: string;
  isRecording: boolean;
  readOnly: boolean;
  onTranscriptChange(text: string): void;
}

function SourceDictation({ transcript, interimTranscript, isRecording, readOnly, onTranscriptChange }: SourceDictationProps) {
  const liveRef = useRef<HTMLDivElement | null>(null);
  useLayoutEffect(() => {
    if (liveRef.current) liveRef.current.scrollTop = liveRef.current.scrollHeight;
  }, [transcript, interimTranscript, isRecording]);

  const foot = isRecording ? 'Listening…' : readOnly ? 'Source dictation' : 'Edit freely — click anywhere and type.';
  const spacer = interimTranscript && transcript && !/\s$/.test(transcript) ? ' ' : '';
  return (
    <div className="qf-source">
      <p className="qf-source-label">Source dictation · what you said</p>
      {isRecording ? (
        <div ref={liveRef} className="qf-source-text" aria-live="polite">
          {transcript}
          {spacer}
          {interimTranscript && <span className="qf-interim">{interimTranscript}</span>}
        </div>
      ) : (
        <textarea
          className="qf-source-text qf-source-input"
          aria-label="Source dictation"
          value={transcript}
          readOnly={readOnly}
          spellCheck={false}
          onChange={(event) => onTranscriptChange(event.target.value)}
        />
      )}
      <p className="qf-source-foot">{foot}</p>
    </div>
  );
}

export function ReportPanel(props: ReportPanelProps) {
  const {
    studyName,
    patientAge,
    patientGender,
    templateName,
    templates,
    currentTemplateId,
    canChangeTemplate,
    versions,
    viewedVersionId,
    tab,
    reportText,
    readOnly,
    viewedVersionNumber,
    generating,
    surgicalRegenerating,
    progressiveWaiting,
    isRecording,
  } = props;
  const busy = generating || surgicalRegenerating;
  const patient = patientLabel(patientAge, patientGender);

  let body;
  if (tab === 'dictation' && !progressiveWaiting) {
    body = (
      <SourceDictation
        transcript={props.transcript}
        interimTranscript={props.interimTranscript}
        isRecording={isRecording}
        readOnly={readOnly}
        onTranscriptChange={props.onTranscriptChange}
      />
    );
  } else if (progressiveWaiting) {
    body = <Shimmer header="HISTORY" />;
  } else {
    body = (
      <div className="relative">
        {viewedVersionId !== null && (
          <div className="qf-readonly-bar" role="status">
            <span>{`Viewing Version ${viewedVersionNumber ?? ''} (read-only)`}</span>
            <button type="button" className="qf-link" onClick={props.onBackToLatest}>
              Back to latest
            </button>
          </div>
        )}
        {props.guardFindings && props.onAcceptFinding && (
          <GuardStrip findings={props.guardFindings.filter((finding) => finding.line === null)} onAccept={props.onAcceptFinding} />
        )}
        <ReportBody
          reportText={reportText}
          regeneratingSections={props.regeneratingSections}
          added={props.added}
          removed={props.removed}
          flags={props.flags}
          loadingSection={props.loadingSection}
          editable={!readOnly && !busy}
          restoreCaret={props.restoreCaret}
          guardFindings={props.guardFindings}
          onAcceptFinding={props.onAcceptFinding}
          onTextChange={props.onTextChange}
          onInteraction={props.onBodyInteraction}
        />
        {generating && reportText === '' && !surgicalRegenerating && (
          <div className="qf-generating" role="status">
            <Spinner size={16} className="text-accent" />
            Generating report...
          </div>
        )}
      </div>
    );
  }

  return (
    <section className="qf-report-panel" data-report-panel="" aria-label="Report panel">
      <header className="report-mode-header">
        <TemplateChip
          studyName={studyName}
          templateName={templateName}
          templates={templates}
          currentTemplateId={currentTemplateId}
          enabled={templates.length > 0 && canChangeTemplate && !busy}
          onTemplateChange={props.onTemplateChange}
        />
        {patient !== '' && <span className="qf-patient-pill">{patient}</span>}
        <span className="flex-1" />
        <VersionToggle versions={versions} viewedVersionId={viewedVersionId} disabled={busy} onSelect={props.onSelectVersion} />
      </header>

      <div className="qf-tab-row">
        <div role="tablist" aria-label="Report panel" className="flex gap-1">
          {TABS.map((item) => (
            <button
              key={item.value}
              type="button"
              role="tab"
              aria-selected={tab === item.value}
              className={cn('qf-tab', tab === item.value && 'qf-tab-active')}
              onClick={() => props.onTabChange(item.value)}
            >
              {item.label}
            </button>
          ))}
        </div>
        {tab === 'report' && <span className="qf-tab-hint">click any line to edit</span>}
      </div>

      <div className="qf-report-scroll" role="tabpanel">
        {body}
      </div>

      <footer className="qf-report-footer">
        <Button variant="secondary" size="sm" disabled={generating} onClick={props.onDictateMore}>
          {isRecording ? (
            <>
              <span aria-hidden="true" className="qf-rec-dot" />
              Recording…
            </>
          ) : (
            <>
              <Mic size={14} aria-hidden="true" />
              Dictate more
            </>
          )}
        </Button>
        <span className="flex-1" />
        {props.showUpdateReport && (
          <Button size="sm" disabled={busy} onClick={props.onUpdateReport}>
            Update report
          </Button>
        )}
        <Button variant="ghost" size="sm" disabled={props.nextCaseDisabled || isRecording || generating} onClick={props.onNextCase}>
          Next case
        </Button>
      </footer>
    </section>
  );
}
