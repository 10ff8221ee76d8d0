/** Level bars of the microphone, and the three dots shown while a report is being written. */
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
