import { cn } from './cn';

export function Spinner({ size = 20, className }: { size?: number; className?: string }) {
  return (
    <span
      aria-hidden="true"
      className={cn('inline-block animate-spin rounded-full border-2 border-current border-t-transparent', className)}
      style={{ width: size, height: size }}
    />
  );
}

/** A centred spinner with a line of text, for whole screens that wait. */
export function FullScreenSpinner({ label }: { label: string }) {
  return (
    <div role="status" className="flex h-full min-h-screen flex-col items-center justify-center gap-3 bg-canvas text-muted">
      <Spinner size={28} className="text-accent" />
      <p className="text-body">{label}</p>
    </div>
  );
}
