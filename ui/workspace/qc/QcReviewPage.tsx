/**
 * The QC review page: patient info, the radiologist's report and the corrections on the left; the
 * edited report, section by section with its cumulative difference, on the right.
 */
import { useState } from 'react';
import { useNavigate } from 'react-router';
import type { StoreApi } from 'zustand';
import { FilePlus2, History, Mic, Sparkles, Square, X } from 'lucide-react';
import { useAuthStore } from '../../core/auth/useAuthStore';
import { Button, Field, IconButton, Input, Select, Tooltip, cn, controlClass } from '../../core/ui';
import { installVendorSpeechEngine } from '../../dictation/windowEngine';
import { QC_MODALITIES, qcReviewService, type QcReviewService } from '../../services/qc';
import { formatElapsed } from '../floater/windowShape';
import { createQcReviewStore, useQcReview, type QcReviewStore } from './review/qcReviewStore';
import { ageError, EMPTY_PATIENT_FORM, patientInfoOf, type PatientForm } from './reviewPage/patientForm';
import { QcResultArea } from './reviewPage/QcResultArea';
import { writeClipboardText } from './clipboardText';
import { useCorrectionDictation } from './useCorrectionDictation';
import { useQcFloaterAutoOpen } from './useQcFloaterAutoOpen';

installVendorSpeechEngine();

const BUSY = new Set(['parsing', 'editing', 'saving']);
const NONE = 'none';
const GENDERS = [
  { value: NONE, label: 'Select…' },
  { value: 'M', label: 'Male' },
  { value: 'F', label: 'Female' },
  { value: 'Other', label: 'Other' },
];
const MODALITIES = [{ value: NONE, label: 'Select…' }, ...QC_MODALITIES.map((m) => ({ value: m, label: m }))];
const SOURCE_PLACEHOLDER = 'FINDINGS:\nLungs are clear...\n\nIMPRESSION:\nNo significant abnormality.';
const CORRECTION_PLACEHOLDER = '"e.g. Change the 8 mm nodule to 6 mm and add mild cardiomegaly to the impression"';

export interface QcReviewPageProps {
  /** The review (tests hand in their own); by default one for this visit of the page. */
  store?: StoreApi<QcReviewStore>;
  service?: QcReviewService;
  copy?: (text: string) => Promise<void>;
}

function SectionTitle({ children }: { children: React.ReactNode }) {
  return <h2 className="text-caption font-semibold tracking-wider text-muted uppercase">{children}</h2>;
}

export default function QcReviewPage({ store: given, service = qcReviewService, copy = writeClipboardText }: QcReviewPageProps) {
  const [store] = useState(() => given ?? createQcReviewStore(service));
  const review = useQcReview(store, (s) => s);
  const user = useAuthStore((s) => s.user);
  const navigate = useNavigate();
  const [form, setForm] = useState<PatientForm>(EMPTY_PATIENT_FORM);
  const [ageTouched, setAgeTouched] = useState(false);
  const userId = user?.id ?? '';

  const { binding, bindingRef, engine, toggleRecording } = useCorrectionDictation(store, userId);

  useQcFloaterAutoOpen();

  const busy = BUSY.has(review.status);
  const recording = binding.isRecording;
  const hasResult = review.editedResult !== null;
  const iteration = review.iterations.length + (hasResult ? 1 : 0);
  const savesFirst = review.status === 'edited' && hasResult && !review.savedReviewId;
  const canGenerate = review.sourceReport.trim() !== '' && review.correction.trim() !== '' && review.status !== 'editing' && review.status !== 'saving';
  const setField = (field: keyof PatientForm) => (value: string) => setForm((f) => ({ ...f, [field]: value }));

  const newReview = async () => {
    if (savesFirst) {
      const id = await store.getState().save(patientInfoOf(form));
      if (id === null) {
        console.error('Save before reset failed:', store.getState().errorMessage);
        return;
      }
    }
    if (bindingRef.current.isRecording) await bindingRef.current.stopRecording();
    store.getState().reset();
    engine.resetTranscript();
    setForm(EMPTY_PATIENT_FORM);
    setAgeTouched(false);
  };

  // A recording still running ends first, so that its last words are part of the correction.
  const generate = async () => {
    if (bindingRef.current.isRecording) await bindingRef.current.stopRecording();
    await store.getState().startEdit(patientInfoOf(form));
  };

  const correctionShown =
    recording && binding.interimTranscript.trim() !== ''
      ? `${review.correction}${review.correction && !/\s$/.test(review.correction) ? ' ' : ''}${binding.interimTranscript}`
      : review.correction;
  const ageMessage = ageTouched ? ageError(form.age) : undefined;

  return (
    <div className="flex h-full min-h-0">
      <aside className="flex w-[420px] shrink-0 flex-col gap-5 overflow-y-auto border-r border-line bg-surface p-5">
        <div className="flex items-center gap-2">
          <div className="min-w-0 flex-1">
            <div className="flex items-center gap-2">
              <h1 className="text-title font-semibold">QC Review</h1>
              {iteration > 0 && (
                <Tooltip content={`Iteration ${iteration} — the next Generate will commit this and start the next`}>
                  <span className="rounded-full bg-accent-soft px-2 py-0.5 text-caption font-semibold text-accent">iter {iteration}</span>
                </Tooltip>
              )}
            </div>
            <p className="truncate text-caption text-muted">{user?.name || user?.email}</p>
          </div>
          <Tooltip content="QC history">
            <IconButton label="QC history" disabled={busy} onClick={() => void navigate('/qc-history')} className="disabled:opacity-50">
              <History size={18} />
            </IconButton>
          </Tooltip>
          <Tooltip content={savesFirst ? 'Save review and start a new one' : 'Clear and start a new review'}>
            <IconButton
              label={savesFirst ? 'Save review and start a new one' : 'Clear and start a new review'}
              disabled={busy}
              onClick={() => void newReview()}
              className="disabled:opacity-50"
            >
              <FilePlus2 size={18} />
            </IconButton>
          </Tooltip>
        </div>

        <section className="flex flex-col gap-3">
          <SectionTitle>Patient info</SectionTitle>
          <div className="grid grid-cols-3 gap-3">
            <Field label="Age" error={ageMessage}>
              {({ id, describedBy, invalid }) => (
                <Input
                  id={id}
                  type="number"
                  min={0}
                  max={150}
                  placeholder="58"
                  value={form.age}
                  disabled={busy}
                  aria-describedby={describedBy}
                  aria-invalid={invalid || undefined}
                  onChange={(e) => setField('age')(e.target.value)}
                  onBlur={() => setAgeTouched(true)}
                />
              )}
            </Field>
            <Field label="Gender">
              {({ id }) => (
                <Select id={id} value={form.gender} placeholder="Select…" options={GENDERS} disabled={busy} onValueChange={(v) => setField('gender')(v === NONE ? '' : v)} />
              )}
            </Field>
            <Field label="Modality">
              {({ id }) => (
                <Select id={id} value={form.modality} placeholder="Select…" options={MODALITIES} disabled={busy} onValueChange={(v) => setField('modality')(v === NONE ? '' : v)} />
              )}
            </Field>
          </div>
          <Field label="Study">
            {({ id }) => <Input id={id} placeholder="CT Chest Plain" value={form.study} disabled={busy} onChange={(e) => setField('study')(e.target.value)} />}
          </Field>
          <Field label="Clinical history">
            {({ id }) => (
              <textarea
                id={id}
                rows={2}
                placeholder="58-year-old male with chronic cough"
                value={form.history}
                disabled={busy}
                onChange={(e) => setField('history')(e.target.value)}
                className={cn(controlClass, 'h-auto resize-none py-2')}
              />
            )}
          </Field>
        </section>

        <section className="flex flex-col gap-2">
          <div className="flex items-center justify-between">
            <SectionTitle>Source report</SectionTitle>
            <Tooltip content="Preview the detected section structure">
              <Button size="sm" variant="secondary" disabled={review.sourceReport.trim() === '' || busy} onClick={() => void store.getState().parseSource()}>
                {review.status === 'parsing' ? 'Parsing…' : 'Parse'}
              </Button>
            </Tooltip>
          </div>
          <textarea
            aria-label="Source report"
            rows={9}
            placeholder={SOURCE_PLACEHOLDER}
            value={review.sourceReport}
            disabled={busy}
            onChange={(e) => store.getState().setSourceReport(e.target.value)}
            className={cn(controlClass, 'h-auto resize-y py-2 font-mono text-caption leading-relaxed')}
          />
          {review.status === 'parse_error' && <p className="text-caption text-danger">{review.errorMessage}</p>}
          {review.parsedSourceSections && review.status !== 'parse_error' && (
            <p className="text-caption text-muted">Detected: {review.parsedSourceSections.map((s) => s.name).join(' · ')}</p>
          )}
        </section>

        <section className="flex flex-col gap-2">
          <div className="flex items-center gap-2">
            <SectionTitle>Corrections</SectionTitle>
            <div className="ml-auto flex items-center gap-2">
              {recording && <span className="text-caption font-medium tabular-nums text-danger">● {formatElapsed(binding.duration)}</span>}
              {review.correction !== '' && !recording && (
                <Tooltip content="Clear correction">
                  <IconButton label="Clear correction" disabled={busy} onClick={() => store.getState().setCorrection('')} className="h-8 w-8">
                    <X size={15} />
                  </IconButton>
                </Tooltip>
              )}
              <Tooltip content={recording ? 'Stop recording' : 'Start recording'}>
                <Button
                  size="sm"
                  variant={recording ? 'destructive' : 'secondary'}
                  disabled={!binding.isInitialized || busy}
                  onClick={() => void toggleRecording()}
                >
                  {recording ? <Square size={13} /> : <Mic size={14} />}
                  {!binding.isInitialized ? 'Init…' : recording ? 'Stop' : 'Record'}
                </Button>
              </Tooltip>
            </div>
          </div>
          <textarea
            aria-label="Correction"
            rows={3}
            placeholder={CORRECTION_PLACEHOLDER}
            value={correctionShown}
            readOnly={recording}
            disabled={busy}
            onChange={(e) => store.getState().setCorrection(e.target.value)}
            className={cn(controlClass, 'h-auto resize-none py-2 leading-relaxed', recording && 'border-danger/60')}
          />
        </section>

        <div className="flex flex-col gap-2">
          <Button disabled={!canGenerate} onClick={() => void generate()}>
            <Sparkles size={16} />
            {review.status === 'editing' ? 'Editing…' : 'Generate edits'}
          </Button>
          {review.status === 'error' && <p className="text-caption text-danger">{review.errorMessage}</p>}
        </div>
      </aside>
      <div className="min-w-0 flex-1 overflow-y-auto">
        <QcResultArea review={review} copy={copy} />
      </div>
    </div>
  );
}
