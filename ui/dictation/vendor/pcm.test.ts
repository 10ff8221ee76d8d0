import { describe, expect, it } from 'vitest';
import { floatToPcm16le, mixToMono, PcmFrameBatcher, PcmResampler } from './pcm';

function int16(buffer: ArrayBuffer): number[] {
  const view = new DataView(buffer);
  return Array.from({ length: buffer.byteLength / 2 }, (_, i) => view.getInt16(i * 2, true));
}

describe('floatToPcm16le', () => {
  it('packs samples as signed 16-bit little endian, clipping out-of-range values', () => {
    const buffer = floatToPcm16le(Float32Array.from([0, 1, -1, 0.5, -0.5, 2, -3, Number.NaN]));
    expect(buffer.byteLength).toBe(16);
    expect(int16(buffer)).toEqual([0, 32767, -32768, 16384, -16384, 32767, -32768, 0]);
    // Little endian: the low byte of 32767 (0x7fff) comes first.
    expect(Array.from(new Uint8Array(buffer, 2, 2))).toEqual([0xff, 0x7f]);
  });
});

describe('mixToMono', () => {
  it('averages the channels', () => {
    expect(Array.from(mixToMono([Float32Array.from([1, 0.5]), Float32Array.from([0, -0.5])]))).toEqual([0.5, 0]);
  });
});

describe('PcmResampler', () => {
  it.each([
    [48000, 3],
    [44100, 2.75625],
    [16000, 1],
  ])('turns one second at %i Hz into one second at 16 kHz across 128-sample blocks', (rate) => {
    const resampler = new PcmResampler(rate);
    let produced = 0;
    for (let sent = 0; sent < rate; sent += 128) {
      produced += resampler.push(new Float32Array(Math.min(128, rate - sent))).length;
    }
    // Block joins never drop or invent samples: at most one pending sample short.
    expect(produced).toBeGreaterThanOrEqual(15999);
    expect(produced).toBeLessThanOrEqual(16000);
  });

  it('averages each output period and carries the position between blocks', () => {
    const resampler = new PcmResampler(48000);
    // 0,0,0 | 1,1,1 split across two blocks: the period straddling the join is still whole.
    const first = resampler.push(Float32Array.from([0, 0, 0, 1]));
    const second = resampler.push(Float32Array.from([1, 1]));
    expect(Array.from(first)).toEqual([0]);
    expect(Array.from(second)).toEqual([1]);
  });

  it('keeps a 1 kHz tone at its level', () => {
    const rate = 48000;
    const input = Float32Array.from({ length: rate / 10 }, (_, i) => 0.5 * Math.sin((2 * Math.PI * 1000 * i) / rate));
    const out = new PcmResampler(rate).push(input);
    const rms = Math.sqrt(out.reduce((sum, s) => sum + s * s, 0) / out.length);
    // A 0.5 sine has RMS 0.354; the box filter loses only a little at 1 kHz.
    expect(rms).toBeGreaterThan(0.33);
    expect(rms).toBeLessThan(0.36);
  });

  it('refuses a rate that is not positive', () => {
    expect(() => new PcmResampler(0)).toThrow('Invalid sample rates');
  });
});

describe('PcmFrameBatcher', () => {
  it('joins the chunks of one interval into one frame and never gives an empty frame', () => {
    const batcher = new PcmFrameBatcher();
    expect(batcher.take()).toBeNull();
    batcher.push(Uint8Array.from([1, 2]).buffer);
    batcher.push(new ArrayBuffer(0));
    batcher.push(Uint8Array.from([3, 4]).buffer);
    const frame = batcher.take();
    expect(frame && Array.from(new Uint8Array(frame))).toEqual([1, 2, 3, 4]);
    expect(batcher.take()).toBeNull();
  });
});
