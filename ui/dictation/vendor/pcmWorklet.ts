/**
 * The audio worklet that turns microphone blocks into 16 kHz mono S16LE PCM and posts each
 * converted block (an ArrayBuffer) to the page, which batches them into 100 ms frames. It is
 * bundled as its own script file served from the page's origin, so the shell's content security
 * policy (script-src 'self') admits it; a blob URL would not be.
 *
 * A muted track (disabled) still delivers blocks of zeros, so silence keeps flowing and the
 * speech service keeps the session alive.
 */
import { floatToPcm16le, mixToMono, PcmResampler, TARGET_SAMPLE_RATE } from './pcm';

// The worklet scope's globals; the page's DOM typings do not describe them.
declare const sampleRate: number;
declare class AudioWorkletProcessor {
  readonly port: MessagePort;
}
declare function registerProcessor(name: string, processor: new () => AudioWorkletProcessor): void;

export const PCM_WORKLET_NAME = 'qf-pcm16-capture';

class Pcm16CaptureProcessor extends AudioWorkletProcessor {
  private readonly resampler = new PcmResampler(sampleRate, TARGET_SAMPLE_RATE);

  process(inputs: Float32Array[][]): boolean {
    const input = inputs[0];
    if (input && input.length > 0) {
      const samples = this.resampler.push(mixToMono(input));
      if (samples.length > 0) {
        const pcm = floatToPcm16le(samples);
        this.port.postMessage(pcm, [pcm]);
      }
    }
    // Keep running for as long as the node is connected.
    return true;
  }
}

registerProcessor(PCM_WORKLET_NAME, Pcm16CaptureProcessor);
