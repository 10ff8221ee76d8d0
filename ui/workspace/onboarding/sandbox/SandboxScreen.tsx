/**
 * The sandbox: access to the microphone and the dictation key, a live dictation of the sample case
 * read from a teleprompter, and the demonstration report with its walkthrough and writing style.
 */
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Sparkles } from 'lucide-react';
import { useAuthStore } from '../../../core/auth/useAuthStore';
import { getSpeechEngine, useDictationBinding } from '../../../dictation/engine';
import { useAccessibilityPermission, useMicrophonePermission } from '../../../dictation/microphone';
import { installVendorSpeechEngine } from '../../../dictation/windowEngine';
import { buildDemoReport, type StyleChoices } from '../journey/demoReport';
import { motionScale } from '../journey/motion';
import { personalBest } from '../journey/personalBest';
import type { ReportTemplateChoice } from '../journey/sampleCases';
import { createTapDetector } from '../journey/tapDetector';
import { countReadWords, splitWords } from '../journey/teleprompter';
import type { ScreenProps } from '../useJourney';
import { AccessGate } from './AccessGate';
import { coachSteps } from './coachSteps';
import { DemoReportPanel, type ReportTab } from './DemoReportPanel';
import { dictationKey as keyOfPlatform, isDictationKey, isGenerateChord } from './dictationKey';
import { KeyDemo } from './KeyDemo';
import { LiveDictation, type DictationState } from './LiveDictation';
import { SandboxPill } from './SandboxPill';
import { StylePanel } from './StylePanel';
import { Walkthrough } from './Walkthrough';

installVendorSpeechEngine();

export type SandboxPhase = 'mic' | 'dictate' | 'generate' | 'structuring' | 'report';
type Intro = 'none' | 'note' | 'tour' | 'style';

export const STRUCTURING_MS = 1250;
export const NOTE_AFTER_MS = 2000;
export const TOUR_AFTER_MS = 2600;

const DICTATION_STATE: Record<Exclude<SandboxPhase, 'mic' | 'report'>, DictationState> = {
  dictate: 'Ready',
  generate: 'Captured',
  structuring: 'Structuring…',
};

export function SandboxScreen({ ctx, update, next }: ScreenProps) {
  const user = useAuthStore((s) => s.user);
  const userId = user?.id || user?.email || 'quorix-onboarding';
  const key = useMemo(() => keyOfPlatform(), []);
  const mic = useMicrophonePermission();
  const accessibility = useAccessibilityPermission();

  const [phase, setPhase] = useState<SandboxPhase>('mic');
  const [access, setAccess] = useState<'ask' | 'requesting' | 'demo'>('ask');
  const [spoken, setSpoken] = useState('');
  const [tab, setTab] = useState<ReportTab>('report');
  const [intro, setIntro] = useState<Intro>('none');
  const [step, setStep] = useState(0);
  const [template, setTemplate] = useState<{ name: string; sub: string }>(ctx.sample.template);
  const [edits, setEdits] = useState<Record<string, string>>({});
  const [style, setStyle] = useState<StyleChoices>({ impression: ctx.prefs.impression ?? 'standard', normals: 'standard', advice: 'include' });
  const bodyRef = useRef<HTMLDivElement>(null);

  const binding = useDictationBinding({
    userId,
    autoInitialize: true,
    onTranscriptUpdate: (full, interim) => setSpoken(`${full} ${interim}`),
  });
  const engine = getSpeechEngine().service;

  // Handlers registered once read the current state through this reference.
  // Kept in step as the render is committed, so a key pressed right after a change sees it.
  const live = useRef({ phase, binding, ctx });
  useLayoutEffect(() => {
    live.current = { phase, binding, ctx };
  });

  const startDictation = useCallback(() => {
    engine.resetTranscript();
    setSpoken('');
    live.current.binding.startRecording().catch((error: unknown) => console.error('startRecording failed:', error));
  }, [engine]);

  const stopDictation = useCallback(async () => {
    try {
      await live.current.binding.stopRecording();
    } catch (error) {
      console.error('stopRecording failed:', error);
    }
    setPhase('generate');
  }, []);

  const generate = useCallback(async () => {
    const { binding: current, ctx: answers } = live.current;
    if (current.isRecording) await stopDictation();
    update({ reportTime: personalBest(current.duration, answers.minutes) });
    setTab('report');
    setIntro('none');
    setStep(0);
    setPhase('structuring');
  }, [stopDictation, update]);

  const mainAction = useCallback(() => {
    const { phase: now, binding: current } = live.current;
    if (current.isRecording) void stopDictation();
    else if (now === 'dictate') startDictation();
    else if (now === 'generate') void generate();
  }, [generate, startDictation, stopDictation]);

  // The dictation key: double tap starts, single tap stops, Option+C generates.
  const dictating = phase === 'dictate' || phase === 'generate';
  useEffect(() => {
    if (!dictating) return;
    const taps = createTapDetector({
      onDouble: () => {
        if (live.current.phase === 'dictate' && !live.current.binding.isRecording) startDictation();
      },
      onSingle: () => {
        if (live.current.binding.isRecording) void stopDictation();
      },
    });
    const onKeyDown = (event: KeyboardEvent) => {
      if (isGenerateChord(event)) {
        event.preventDefault();
        if (live.current.phase === 'generate') void generate();
        return;
      }
      if (isDictationKey(event) && !event.repeat) taps.press();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      taps.dispose();
    };
  }, [dictating, generate, startDictation, stopDictation]);

  // Structuring, the report, the note and the walkthrough follow each other.
  useEffect(() => {
    if (phase !== 'structuring') return;
    const timer = setTimeout(() => setPhase('report'), STRUCTURING_MS * motionScale());
    return () => clearTimeout(timer);
  }, [phase]);
  useEffect(() => {
    if (phase !== 'report' || intro !== 'none') return;
    const scale = motionScale();
    const note = setTimeout(() => setIntro('note'), NOTE_AFTER_MS * scale);
    const tour = setTimeout(() => setIntro('tour'), (NOTE_AFTER_MS + TOUR_AFTER_MS) * scale);
    return () => {
      clearTimeout(note);
      clearTimeout(tour);
    };
    // Only entering the report starts the sequence.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [phase]);

  const allow = async () => {
    setAccess('requesting');
    const granted = await mic.requestPermission();
    // Keyboard access helps the dictation key outside this window; the sandbox works without it.
    await accessibility.requestPermission().catch(() => false);
    setAccess(granted ? 'demo' : 'ask');
  };

  const dictateMore = () => {
    setIntro('none');
    setStep(0);
    setPhase('dictate');
    setSpoken('');
    void binding.reset();
  };

  const steps = useMemo(() => coachSteps(key.symbol), [key.symbol]);
  const goToStep = (index: number) => {
    setStep(index);
    setTab(steps[index].tab);
  };

  const words = useMemo(() => splitWords(ctx.sample.dictation), [ctx.sample.dictation]);
  const readCount = phase === 'dictate' ? countReadWords(words, spoken) : words.length;
  const report = buildDemoReport(ctx.sample, ctx.prefs.impression ?? 'standard', intro === 'style' ? style : null);

  if (phase === 'mic') {
    const showDemo = access === 'demo' || (access === 'ask' && mic.permissionStatus === 'granted');
    return (
      <div className="flex flex-1 items-center justify-center px-6 py-6">
        {showDemo ? (
          <KeyDemo dictationKey={key} onDone={() => setPhase('dictate')} />
        ) : (
          <AccessGate
            dictationKey={key}
            requesting={access === 'requesting'}
            denied={mic.permissionStatus === 'denied'}
            onAllow={() => void allow()}
            onOpenSettings={() => void mic.openSettings()}
          />
        )}
      </div>
    );
  }

  const pill = <SandboxPill phase={phase} recording={binding.isRecording} duration={binding.duration} onMain={mainAction} onGenerate={() => void generate()} />;

  if (phase !== 'report') {
    const state: DictationState = binding.isRecording && phase === 'dictate' ? 'Listening' : DICTATION_STATE[phase];
    return (
      <div className="flex flex-1 flex-col items-center justify-center gap-6 px-6 py-6">
        <LiveDictation state={state} words={words} readCount={readCount} caret={binding.isRecording && phase === 'dictate'} />
        {pill}
        <p className="text-center text-muted" data-testid="sandbox-hint">
          {phase === 'generate'
            ? `Captured. Press ${key.symbol}+C or tap the pill to generate.`
            : phase === 'dictate'
              ? `Double-tap ${key.symbol} or tap the pill, then read aloud.`
              : '\u00a0'}
        </p>
      </div>
    );
  }

  return (
    <div className="flex min-h-0 flex-1 flex-col items-center gap-3 px-6 pb-1">
      {/* The note's row is kept while it is hidden, so the report does not jump. */}
      <div className="flex h-9 shrink-0 items-center">
        {intro === 'note' && (
          <p className="qf-rise flex items-center gap-2 rounded-full border border-accent/40 bg-accent-soft px-4 py-1.5 font-medium" role="status">
            <Sparkles size={15} className="text-accent" aria-hidden />
            You've created your first report. Here's a quick walkthrough.
          </p>
        )}
      </div>
      <div className="flex min-h-0 w-full max-w-[62rem] flex-1 items-stretch justify-center gap-5">
        <DemoReportPanel
          report={report}
          template={template}
          onTemplate={(choice: ReportTemplateChoice) => setTemplate(choice)}
          tab={tab}
          onTab={setTab}
          dictation={ctx.sample.dictation}
          edits={edits}
          onEdit={(field, text) => setEdits((current) => ({ ...current, [field]: text }))}
          onDictateMore={dictateMore}
          bodyRef={bodyRef}
        />
        {intro === 'style' && (
          <StylePanel
            choices={style}
            onChoose={(choices) => {
              // The impression follows the style, replacing an edited one.
              if (choices.impression !== style.impression) {
                setEdits((current) => {
                  const rest = { ...current };
                  delete rest.impression;
                  return rest;
                });
              }
              setStyle(choices);
            }}
            onSave={() => {
              update({ prefs: { ...style }, sandboxDone: true });
              next();
            }}
          />
        )}
      </div>
      {pill}
      {intro === 'tour' && <Walkthrough steps={steps} step={step} onStep={goToStep} onDone={() => setIntro('style')} bodyRef={bodyRef} />}
    </div>
  );
}
