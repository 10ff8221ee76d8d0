/**
 * Turning the microphone's float samples into what the speech service takes: 16 kHz mono signed
 * 16-bit little-endian PCM. Plain functions and a small stateful resampler, shared by the audio
 * worklet and its tests.
 */

export const TARGET_SAMPLE_RATE = 16000;

/** Averages the channels of one block into a single mono block. */
export function mixToMono(channels: readonly Float32Array[]): Float32Array {
  if (channels.length === 0) return new Float32Array(0);
  if (channels.length === 1) return channels[0];
  const length = channels[0].length;
  const mono = new Float32Array(length);
  for (const channel of channels) {
    for (let i = 0; i < length; i++) mono[i] += channel[i] ?? 0;
  }
  for (let i = 0; i < length; i++) mono[i] /= channels.length;
  return mono;
}

/**
 * Float samples in [-1, 1] as signed 16-bit little-endian bytes. Values outside the range are
 * clipped, so a hot microphone saturates instead of wrapping around; NaN counts as silence.
 */
export function floatToPcm16le(samples: Float32Array): ArrayBuffer {
  const buffer = new ArrayBuffer(samples.length * 2);
  const view = new DataView(buffer);
  for (let i = 0; i < samples.length; i++) {
    const s = Number.isNaN(samples[i]) ? 0 : Math.max(-1, Math.min(1, samples[i]));
    view.setInt16(i * 2, s < 0 ? Math.round(s * 0x8000) : Math.round(s * 0x7fff), true);
  }
  return buffer;
}

/**
 * Resamples a stream of blocks from the capture rate to 16 kHz. Each output sample is the mean
 * of the input samples that fall into its period (a box filter, enough against aliasing for
 * speech at 44.1 or 48 kHz), and the fractional position carries over from block to block, so
 * the 128-sample blocks of an audio worklet join without clicks or drift.
 */
export class PcmResampler {
  private readonly step: number;
  private position = 0;
  private sum = 0;
  private count = 0;

  constructor(readonly inputRate: number, readonly outputRate: number = TARGET_SAMPLE_RATE) {
    if (!(inputRate > 0) || !(outputRate > 0)) throw new Error(`Invalid sample rates: ${inputRate} → ${outputRate}`);
    this.step = inputRate / outputRate;
  }

  /** Takes one block of mono input and returns the output samples it completes. */
  push(input: Float32Array): Float32Array {
    if (this.inputRate === this.outputRate) return input.slice();
    const out: number[] = [];
    for (let i = 0; i < input.length; i++) {
      this.sum += input[i];
      this.count++;
      this.position += 1;
      if (this.position >= this.step) {
        out.push(this.sum / this.count);
        this.position -= this.step;
        this.sum = 0;
        this.count = 0;
      }
    }
    return Float32Array.from(out);
  }
}

/**
 * Collects PCM chunks between two sends and hands them out as one frame. An empty collection
 * gives null, so no empty frame ever goes out.
 */
export class PcmFrameBatcher {
  private chunks: Uint8Array[] = [];
  private size = 0;

  push(chunk: ArrayBuffer): void {
    if (chunk.byteLength === 0) return;
    this.chunks.push(new Uint8Array(chunk));
    this.size += chunk.byteLength;
  }

  get pendingBytes(): number {
    return this.size;
  }

  take(): ArrayBuffer | null {
    if (this.size === 0) return null;
    const frame = new Uint8Array(this.size);
    let offset = 0;
    for (const chunk of this.chunks) {
      frame.set(chunk, offset);
      offset += chunk.byteLength;
    }
    this.chunks = [];
    this.size = 0;
    return frame.buffer;
  }

  clear(): void {
    this.chunks = [];
    this.size = 0;
  }
}
