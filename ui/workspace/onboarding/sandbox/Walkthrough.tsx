/** The guided walkthrough: a ring around each step's target and a bubble beside it. */
import { useEffect, useState, type RefObject } from 'react';
import { Button, cn } from '../../../core/ui';
import { BUBBLE_WIDTH, placeBubble, ringBox, scrollDelta, type Box } from './coachGeometry';
import type { CoachStep } from './coachSteps';

/** The target is measured again at these times after a step starts (layout settles, tabs switch). */
export const REMEASURE_MS = [0, 90, 280, 520];

function boxOf(element: Element): Box {
  const rect = element.getBoundingClientRect();
  return { top: rect.top, left: rect.left, width: rect.width, height: rect.height };
}

export function Walkthrough({ steps, step, onStep, onDone, bodyRef }: {
  steps: CoachStep[];
  step: number;
  onStep(step: number): void;
  onDone(): void;
  bodyRef: RefObject<HTMLDivElement | null>;
}) {
  const current = steps[step];
  const [target, setTarget] = useState<Box | null>(null);

  useEffect(() => {
    const measure = () => {
      const element = document.querySelector(`[data-coach="${current.target}"]`);
      if (!element) {
        setTarget(null);
        return;
      }
      const body = bodyRef.current;
      if (body && body.contains(element)) {
        const delta = scrollDelta(boxOf(element), boxOf(body));
        if (delta !== 0) body.scrollTop += delta;
      }
      setTarget(boxOf(element));
    };
    const timers = REMEASURE_MS.map((ms) => setTimeout(measure, ms));
    window.addEventListener('resize', measure);
    window.addEventListener('scroll', measure, true);
    return () => {
      timers.forEach(clearTimeout);
      window.removeEventListener('resize', measure);
      window.removeEventListener('scroll', measure, true);
    };
  }, [current.target, bodyRef]);

  const last = step === steps.length - 1;
  const viewport = { width: window.innerWidth, height: window.innerHeight };
  const ring = target ? ringBox(target) : null;
  // Until the target has been measured (or when it cannot be found) the bubble waits mid-screen,
  // so the walkthrough can always be followed to its end.
  const place = target ? placeBubble(target, current.side, viewport) : { top: viewport.height / 2 - 80, left: viewport.width / 2 - BUBBLE_WIDTH / 2 };

  return (
    <div className="fixed inset-0 z-40" data-testid="walkthrough" data-step={step + 1}>
      <div className="absolute inset-0" aria-hidden />
      {ring && (
        <div
          className="qf-coach-ring pointer-events-none fixed rounded-[12px]"
          style={{ top: ring.top, left: ring.left, width: ring.width, height: ring.height }}
          aria-hidden
        />
      )}
      <div
        role="dialog"
        aria-label={`Step ${step + 1} of ${steps.length}`}
        className="qf-rise fixed rounded-card border border-accent/40 bg-surface p-4 text-fg shadow-card"
        style={{ width: BUBBLE_WIDTH, top: place.top, bottom: place.bottom, left: place.left }}
      >
        <p className="text-caption font-semibold uppercase tracking-[0.12em] text-accent">
          Step {step + 1} of {steps.length}
        </p>
        <p className="mt-1.5 leading-relaxed">{current.body}</p>
        <div className="mt-4 flex items-center justify-between gap-2">
          <div className="w-16">
            {step > 0 && (
              <Button variant="ghost" size="sm" onClick={() => onStep(step - 1)}>
                Back
              </Button>
            )}
          </div>
          <div className="flex gap-1.5" aria-hidden>
            {steps.map((_, index) => (
              <span key={index} className={cn('h-1.5 rounded-full transition-all', index === step ? 'w-4 bg-accent' : 'w-1.5 bg-line')} />
            ))}
          </div>
          <Button size="sm" className="w-16" onClick={() => (last ? onDone() : onStep(step + 1))}>
            {last ? 'Done' : 'Next'}
          </Button>
        </div>
      </div>
    </div>
  );
}
