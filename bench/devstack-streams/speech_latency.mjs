// Partial-result latency of the speech service: N concurrent sessions each send a spoken
// dictation as 100 ms frames in real time. For every frame that should release a word (the
// same speech-energy rule as the service: level >= threshold, one word per WORD_MS of speech),
// the time from sending it to receiving the partial that carries the word is one sample.
// Reference in the same run: the round trip of a frame the service refuses at once (a 1-byte
// frame answered by an error event), on the same sockets.
import {
  frames, isEvent, isPartial, levelDbfs, openSession, speak,
} from '../../devstack/tests/http/speech_client.mjs';

const SESSIONS = Number(process.env.BENCH_SESSIONS ?? 4);
const WORD_MS = Number(process.env.BENCH_WORD_MS ?? 300);
const THRESHOLD = Number(process.env.BENCH_THRESHOLD_DBFS ?? -40);
const FRAME_MS = 100;

const TEXT = 'Findings: the liver measures sixteen centimetres and contains a small hypodense ' +
  'lesion in segment seven, likely a simple cyst. No intrahepatic biliary dilatation. The ' +
  'gallbladder contains a nine millimetre calculus at the neck. Mild hydronephrosis of the left ' +
  'kidney. The right kidney is normal. No free fluid or free air. Impression: cholelithiasis.';

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

async function runSession(audio) {
  const session = await openSession();
  await session.next(isEvent('SESSION_CREATED'));
  const pending = []; // send times of frames that release a word, one entry per word
  const probes = [];
  const latencies = [];
  const roundTrips = [];
  let unexpected = 0;
  session.ws.addEventListener('message', (event) => {
    const now = performance.now();
    const body = JSON.parse(event.data);
    if (isPartial(body)) {
      const sent = pending.shift();
      if (sent === undefined) unexpected++;
      else latencies.push(now - sent);
    } else if (isEvent('INVALID_AUDIO_FRAME')(body)) {
      roundTrips.push(now - probes.shift());
    }
  });

  let speechMs = 0;
  const start = performance.now();
  for (let i = 0; i < audio.length; i++) {
    // Real time: frame i leaves at start + i * 100 ms, whatever the previous sends cost.
    const due = start + i * FRAME_MS;
    const wait = due - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    const frame = audio[i];
    const sentAt = performance.now();
    if (levelDbfs(frame) >= THRESHOLD) {
      speechMs += FRAME_MS;
      while (speechMs >= WORD_MS) {
        speechMs -= WORD_MS;
        pending.push(sentAt);
      }
    }
    session.send(frame);
    if (i % 5 === 2) {
      probes.push(performance.now());
      session.send(Buffer.alloc(1));
    }
  }
  // The last results: wait until every probe is answered (the socket keeps its order).
  probes.push(performance.now());
  session.send(Buffer.alloc(1));
  while (probes.length > 0) await session.next(isEvent('INVALID_AUDIO_FRAME'));
  await session.close();
  return { latencies, roundTrips, missing: pending.length, unexpected };
}

const audio = frames(speak(TEXT));
console.log(`speech bench: ${SESSIONS} sessions, ${(audio.length * FRAME_MS / 1000).toFixed(1)} s of ` +
  `audio each at real time, ${WORD_MS} ms of speech per word`);
const results = await Promise.all(Array.from({ length: SESSIONS }, () => runSession(audio)));
const latencies = results.flatMap((r) => r.latencies).sort((a, b) => a - b);
const roundTrips = results.flatMap((r) => r.roundTrips).sort((a, b) => a - b);
const missing = results.reduce((n, r) => n + r.missing, 0);
const unexpected = results.reduce((n, r) => n + r.unexpected, 0);
const fmt = (v) => v.toFixed(2);
const p50 = percentile(latencies, 50);
const p95 = percentile(latencies, 95);
const r50 = percentile(roundTrips, 50);
const r95 = percentile(roundTrips, 95);
console.log(`words released: ${latencies.length}; missing partials: ${missing}; unexpected partials: ${unexpected}`);
console.log(`frame -> partial latency: p50 ${fmt(p50)} ms, p95 ${fmt(p95)} ms, max ${fmt(latencies.at(-1))} ms ` +
  `(goal: p95 <= 50 ms)`);
console.log(`reference round trip (refused frame -> error event): p50 ${fmt(r50)} ms, p95 ${fmt(r95)} ms`);
console.log(`ratio partial/reference: p50 ${fmt(p50 / r50)}, p95 ${fmt(p95 / r95)}`);
console.log(p95 <= 50 ? 'goal met' : 'goal NOT met');
if (missing > 0 || unexpected > 0) process.exitCode = 1;
