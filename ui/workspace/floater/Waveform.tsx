/** Level bars of the microphone, and the three dots shown while a report is being written. */
import { useLevelMeter } from './useLevelMeter';

export function Waveform({ levels, bars, maxHeight }: { levels: number[]; bars?: number; maxHeight: number }) {
  const count = bars ?? levels.length;
  return (
    <span className="qf-wave" aria-hidden style={{ height: maxHeight }}>
      {Array.from({ length: count }, (_, i) => (
        <span key={i} className="qf-wave-bar" style={{ height: Math.max(3, Math.round((levels[i] ?? 0) * maxHeight)) }} />
      ))}
    </span>
  );
}

export function BusyDots() {
  return (
    <span className="qf-dots" aria-hidden>
      <span />
      <span />
      <span />
    </span>
  );
}

/**
 * Bars that follow the microphone while recording. The meter lives here, so only the bars are
 * redrawn on every display frame, not the whole panel.
 */
export function LiveWaveform({ bars, maxHeight }: { bars: number; maxHeight: number }) {
  const levels = useLevelMeter(true, bars);
  return <Waveform levels={levels} maxHeight={maxHeight} />;
}
