/** The journey's animation delays shrink to almost nothing when motion is unwanted. */

export const REDUCED_MOTION_SCALE = 0.001;

/** 0.001 when the root element has "no-anim" or the system asks for reduced motion, else 1. */
export function motionScale(doc: Document | undefined = typeof document === 'undefined' ? undefined : document): number {
  if (doc?.documentElement.classList.contains('no-anim')) return REDUCED_MOTION_SCALE;
  const view = doc?.defaultView;
  if (view && typeof view.matchMedia === 'function' && view.matchMedia('(prefers-reduced-motion: reduce)').matches) return REDUCED_MOTION_SCALE;
  return 1;
}

export const delay = (ms: number, scale: number = motionScale()) => ms * scale;
