/**
 * The microphone level while recording: the panel opens its own stream for a small frequency
 * analyser and reads its first bins once per display frame. The stream is released when recording
 * stops.
 */
import { useEffect, useState } from 'react';
import { dictationLog } from '../../dictation/vendor';

export const METER_FFT_SIZE = 128;
export const METER_SMOOTHING = 0.4;

/** Levels between 0 and 1 from the analyser's byte bins. */
export function levelsFromBins(bins: Uint8Array, count: number): number[] {
  const levels: number[] = [];
  for (let i = 0; i < count; i++) levels.push((bins[i] ?? 0) / 255);
  return levels;
}

export function useLevelMeter(active: boolean, bars: number): number[] {
  const [levels, setLevels] = useState<number[]>(() => new Array<number>(bars).fill(0));

  useEffect(() => {
    if (!active) return;
    let cancelled = false;
    let frame = 0;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;

    const start = async () => {
      if (typeof navigator === 'undefined' || !navigator.mediaDevices?.getUserMedia || typeof AudioContext === 'undefined') return;
      try {
        stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      } catch (error) {
        dictationLog('meter', 'level meter unavailable', error);
        return;
      }
      if (cancelled) {
        stream.getTracks().forEach((track) => track.stop());
        return;
      }
      context = new AudioContext();
      const analyser = context.createAnalyser();
      analyser.fftSize = METER_FFT_SIZE;
      analyser.smoothingTimeConstant = METER_SMOOTHING;
      context.createMediaStreamSource(stream).connect(analyser);
      const bins = new Uint8Array(analyser.frequencyBinCount);
      dictationLog('meter', 'level meter on');
      const tick = () => {
        if (cancelled) return;
        analyser.getByteFrequencyData(bins);
        setLevels(levelsFromBins(bins, bars));
        frame = requestAnimationFrame(tick);
      };
      frame = requestAnimationFrame(tick);
    };
    void start();

    return () => {
      cancelled = true;
      cancelAnimationFrame(frame);
      stream?.getTracks().forEach((track) => track.stop());
      void context?.close().catch(() => {});
      setLevels(new Array<number>(bars).fill(0));
    };
  }, [active, bars]);

  return levels;
}
