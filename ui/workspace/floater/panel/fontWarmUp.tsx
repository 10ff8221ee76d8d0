/**
 * The report's type styles made ready before the first report. The web view looks a font up in
 * the system's font configuration the first time a page uses a size, weight or style of it, and
 * each look-up walks the whole family list; the report panel uses a dozen such styles that the
 * collapsed and expanded panel never show, so the first report of a session paid for all of them
 * while it was being drawn (tens of milliseconds on a desktop with many fonts). Shortly after the
 * panel opens, a sample report panel is laid out unseen and removed again, all in one task: the
 * look-ups happen then, and no other code (nor the user) ever meets the sample.
 */
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { ReportControlPill } from '../ControlPill';
import { ReportPanel, type ReportPanelProps } from './ReportPanel';

/** How long after the panel opens the sample is laid out: after the panel's own first drawing. */
export const FONT_WARM_UP_DELAY_MS = 300;

/** The host's marker: the sample never stays in the document past its task. */
export const WARM_UP_ATTRIBUTE = 'data-font-warm-up';

const SAMPLE_REPORT = [
  'CT ABDOMEN AND PELVIS',
  '',
  'CLINICAL INDICATION:',
  'Right upper quadrant pain, 2 weeks.',
  '',
  'FINDINGS:',
  '**Liver:** Normal in size (14.5 cm) without focal lesion.',
  '  • Gallbladder: no calculi; wall 2 mm.',
  'A 12 × 9 mm hypodense lesion in the right kidney — likely a simple cyst.',
  'Site    Size',
  'Right kidney    12 mm',
  '',
  'IMPRESSION:',
  '  1. Simple right renal cyst.',
  '',
  'ADVICE:',
  'Follow-up ultrasound in 6–12 months.',
].join('\n');

const ignore = () => {};

function sampleProps(): ReportPanelProps {
  return {
    studyName: 'CT Abdomen and Pelvis',
    patientAge: 54,
    patientGender: 'male',
    templateName: 'CT Abdomen',
    templates: [{ id: 1, name: 'CT Abdomen', modality: 'CT' }],
    currentTemplateId: 1,
    canChangeTemplate: true,
    versions: [
      { version_id: 2, version_number: 2, created_at: '2026-01-01T10:00:00Z', content: SAMPLE_REPORT },
      { version_id: 1, version_number: 1, created_at: '2026-01-01T09:00:00Z', content: SAMPLE_REPORT },
    ],
    viewedVersionId: null,
    tab: 'report',
    reportText: SAMPLE_REPORT,
    readOnly: false,
    viewedVersionNumber: null,
    generating: false,
    surgicalRegenerating: false,
    progressiveWaiting: false,
    loadingSection: null,
    regeneratingSections: [],
    added: [],
    removed: [],
    flags: [],
    transcript: 'Liver normal.',
    interimTranscript: '',
    isRecording: false,
    showUpdateReport: false,
    nextCaseDisabled: false,
    onTextChange: ignore,
    onBodyInteraction: ignore,
    onTabChange: ignore,
    onSelectVersion: ignore,
    onBackToLatest: ignore,
    onTemplateChange: ignore,
    onTranscriptChange: ignore,
    onDictateMore: ignore,
    onUpdateReport: ignore,
    onNextCase: ignore,
  };
}

/**
 * Lays the sample out now and removes it before returning. The host copies the report mode's
 * structure, so every style rule that applies to the real panel applies to the sample.
 */
export function layOutSample(doc: Document = document): void {
  const host = doc.createElement('div');
  host.setAttribute(WARM_UP_ATTRIBUTE, '');
  host.setAttribute('aria-hidden', 'true');
  host.inert = true;
  // Unseen but laid out; lines are laid out even where the panel would skip those out of view.
  host.style.cssText = 'position:fixed;left:0;top:0;width:520px;height:640px;overflow:hidden;visibility:hidden;pointer-events:none;z-index:-1';
  const style = doc.createElement('style');
  style.textContent = `[${WARM_UP_ATTRIBUTE}] * { content-visibility: visible !important; }`;
  host.appendChild(style);
  const mode = doc.createElement('div');
  mode.className = 'qf-floater qf-report-mode';
  host.appendChild(mode);
  doc.body.appendChild(host);
  const root = createRoot(mode);
  try {
    flushSync(() =>
      root.render(
        <div className="qf-dock" style={{ left: 0, top: 0, width: 520, height: 620 }}>
          <div className="qf-dock-panel" style={{ height: 560 }}>
            <ReportPanel {...sampleProps()} />
          </div>
          <ReportControlPill generating={false} busyLabel="" canCopy copied={false} onMinimize={ignore} onCopy={ignore} onNewCase={ignore} />
        </div>,
      ),
    );
    // Reading a size lays the sample out, and laying text out looks its fonts up.
    void host.getBoundingClientRect();
    void mode.scrollHeight;
  } finally {
    root.unmount();
    host.remove();
  }
}

/**
 * Lays the sample out once, `delayMs` from now, unless `wanted` then says no (a report is already
 * on its way and looks its fonts up itself). Answers a function that cancels it. A failure is only
 * logged.
 */
export function warmUpReportFonts(wanted: () => boolean, delayMs = FONT_WARM_UP_DELAY_MS): () => void {
  const timer = setTimeout(() => {
    if (!wanted()) return;
    try {
      layOutSample();
    } catch (error) {
      console.warn('Report font warm-up failed:', error);
    }
  }, delayMs);
  return () => clearTimeout(timer);
}
