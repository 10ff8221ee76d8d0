// The floating panel in the real program, measured: a long report streamed into the panel, and the
// Alt double tap to the recording indicator drawn. Each part starts the program afresh against
// services of the bench's own (a devstack with unpaced streams and a speech service).
//   node --import tsx ../bench/floater-stream/bench.ts [stream|alt-tap|all]   (from e2e/)
import { join } from 'node:path';
import { startDevstack } from '../../e2e/support/devstack.ts';
import { resultsDir } from '../../e2e/support/paths.ts';
import { startSpeechService } from '../../e2e/support/speech.ts';
import { altTapBench } from '../hotkey-latency/alt-tap.ts';
import { streamBench } from './stream.ts';

const which = process.argv[2] ?? 'all';
if (!['stream', 'alt-tap', 'all'].includes(which)) throw new Error(`Unknown part "${which}": stream, alt-tap or all`);
const sentences = Number(process.env.QF_BENCH_SENTENCES ?? 220);
const rounds = Number(process.env.QF_BENCH_ROUNDS ?? 20);

console.log('Floating panel benchmarks (quorix-flow under WebKitWebDriver, private X server, mock microphone).');
if (which !== 'alt-tap') {
  console.log(
    'Stream: a long dictation is pasted into the panel and Alt+C generates; a requestAnimationFrame\n' +
      'recorder in the page notes every frame; the bridge\'s deliver() is wrapped to note the first stream\n' +
      'message and "done". Streaming stretch = first message → the frame after which the report text stops\n' +
      'changing (the final text drawn). Reference: the same recorder over an equal stretch of the idle\n' +
      'panel showing the finished report. Durations are between successive frame start times, from the\n' +
      'last frame before a stretch to the first frame after it (a frame that spans the stretch counts).',
  );
}

const stack = await startDevstack({ QF_DEVSTACK_EVENT_DELAY_MS: '0' });
// Recording needs a speech service; its words do not matter here.
const speech = await startSpeechService({
  script: 'No free fluid.' + ' [hold]'.repeat(400),
  logPath: join(resultsDir, 'e2e', 'bench-floater-speech.log'),
});
try {
  const withSpeech = { ...stack, speechUrl: speech.url };
  if (which !== 'alt-tap') await streamBench(withSpeech, sentences, 'run');
  if (which !== 'stream') await altTapBench(withSpeech, rounds);
} finally {
  await speech.stop();
  await stack.stop();
}
