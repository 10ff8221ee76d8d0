/** Bars that follow the microphone level (the panel's level meter), or rest flat. */
import { useLevelMeter } from '../../floater/useLevelMeter';

export const METER_LEVELS = 18;

export function Bars({ levels, height, className }: { levels: number[]; height: number; className?: string }) {
  return (
    <span className={`inline-flex items-center gap-[3px] ${className ?? ''}`} style={{ height }} aria-hidden>
      {levels.map((level, index) => (
        <span
          key={index}
          className="w-[3px] rounded-full bg-current transition-[height] duration-75"
          style={{ height: Math.max(3, Math.round(Math.min(1, level) * height)) }}
        />
      ))}
    </span>
  );
}

export function LiveBars({ height, count = METER_LEVELS, className }: { height: number; count?: number; className?: string }) {
  const levels = useLevelMeter(true, count);
  return <Bars levels={levels} height={height} className={className} />;
}
