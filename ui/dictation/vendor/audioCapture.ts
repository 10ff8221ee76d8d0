/**
 * The browser side of capture: a capture stream feeds an AudioWorklet that converts its audio to
 * 16 kHz mono S16LE PCM chunks. Tests replace this adapter; it is only loaded when a real socket
 * opens.
 */
import workletUrl from './pcmWorklet.ts?worker&url';

// Kept in step with the name the worklet registers; importing it from the worklet file would run
// the worklet's registration code on the page.
const PCM_WORKLET_NAME = 'qf-pcm16-capture';

/** A running capture graph; `stop` releases the audio context (the tracks belong to the caller). */
export interface PcmCapture {
  stop(): void;
}

export async function startPcmCapture(stream: MediaStream, onPcm: (chunk: ArrayBuffer) => void): Promise<PcmCapture> {
  const context = new AudioContext();
  try {
    await context.audioWorklet.addModule(workletUrl);
    const source = context.createMediaStreamSource(stream);
    const node = new AudioWorkletNode(context, PCM_WORKLET_NAME, { numberOfInputs: 1, numberOfOutputs: 1 });
    node.port.onmessage = (event: MessageEvent) => {
      if (event.data instanceof ArrayBuffer) onPcm(event.data);
    };
    source.connect(node);
    // The node writes nothing to its output; connecting it keeps the graph pulling its input.
    node.connect(context.destination);
    // A context made without a user gesture may start suspended; resuming it must not hold up
    // the capture, since the promise can stay pending until the page is interacted with.
    if (context.state === 'suspended') void context.resume().catch(() => undefined);
    return {
      stop() {
        node.port.onmessage = null;
        try {
          source.disconnect();
          node.disconnect();
        } catch {
          // Already disconnected.
        }
        void context.close().catch(() => undefined);
      },
    };
  } catch (error) {
    void context.close().catch(() => undefined);
    throw error;
  }
}
