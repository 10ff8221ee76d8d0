// The speech service through a real WebSocket client: 100 ms PCM frames of silence and of
// speech made at test time with espeak-ng and sox. Pacing follows the audio, not the clock, so
// frames are sent as fast as the socket takes them.
import { before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  FRAME_BYTES, SPEECH, frames, isEvent, isFinal, isPartial, levelDbfs, openSession, silence, speak,
  speechUrl,
} from './speech_client.mjs';

const SCRIPT = 'The liver is normal in size and contour without a focal lesion. ' +
  'The spleen measures 11 cm. No free fluid in the pelvis. The left kidney is normal.';

let speech; // frames of a spoken sentence
let loud; // one frame that certainly carries speech energy

before(() => {
  speech = frames(speak('The liver is normal in size. The spleen is unremarkable. No free fluid.'));
  loud = speech.reduce((a, b) => (levelDbfs(b) > levelDbfs(a) ? b : a));
  assert.ok(levelDbfs(loud) > -30, 'the spoken sample is loud enough to count as speech');
});

const isError = (type) => (m) => isEvent(type)(m) && m.Status === 400;
const oddFrame = () => Buffer.alloc(FRAME_BYTES - 1);
const configure = (fields) => JSON.stringify({ Control: 'configure', ...fields });

// Sends every frame, then a frame the service must refuse. Since a socket keeps its order, the
// refusal's error event marks the point up to which the earlier frames' results have arrived.
async function sendThenMark(session, list) {
  for (const frame of list) session.send(frame);
  session.send(oddFrame());
  return session.until(isError('INVALID_AUDIO_FRAME'));
}

async function created(session) {
  const first = await session.next();
  assert.equal(first.Type, 'meta');
  assert.equal(first.Event.Type, 'SESSION_CREATED');
  assert.equal(first.Status, 0);
  return first;
}

describe('speech service', () => {
  test('answers its health check', async () => {
    const res = await fetch(`${SPEECH.replace('ws:', 'http:')}/health`);
    assert.equal(res.status, 200);
    assert.equal((await res.json()).status, 'ok');
  });

  test('opens with SESSION_CREATED and replays the built-in dictation to spoken audio', async () => {
    const session = await openSession();
    const first = await created(session);
    assert.match(first.SessionCode, /^[0-9a-f-]{36}$/);
    for (const frame of speech) session.send(frame);
    const partial = await session.next(isPartial);
    assert.equal(partial.Result.Transcript, 'CT');
    assert.equal(partial.SessionCode, first.SessionCode);
    assert.deepEqual(Object.keys(partial).sort(), ['Result', 'SessionCode', 'Status', 'Type']);
    assert.deepEqual(partial.Result, { Final: false, Transcript: 'CT', IsCommand: false, Action: '' });
    await session.close();
  });

  test('silence releases nothing; speech releases growing partials, then finals of the same words',
    async () => {
      const session = await openSession();
      await created(session);
      session.send(configure({ Script: SCRIPT, WordMs: 200, FinalSilenceMs: 500 }));

      const quiet = await sendThenMark(session, speech.map((f) => Buffer.alloc(f.length)));
      assert.equal(quiet.length, 1, `silence released ${JSON.stringify(quiet.slice(0, -1))}`);

      const results = (await sendThenMark(session, [...speech, ...frames(silence(600))]))
        .filter((m) => m.Type === 'None');
      const finals = results.filter(isFinal).map((m) => m.Result.Transcript);
      assert.ok(finals.length >= 2, `finals: ${JSON.stringify(finals)}`);
      assert.ok(isPartial(results[0]), 'the first result is a partial');

      let pending = [];
      for (const m of results) {
        const words = m.Result.Transcript.split(' ');
        if (isPartial(m)) {
          // A partial holds the pending words: the previous ones and exactly one more.
          assert.deepEqual(words.slice(0, -1), pending);
          pending = words;
        } else {
          assert.deepEqual(words, pending, 'a final repeats the words of the last partial');
          pending = [];
        }
      }
      assert.deepEqual(pending, [], 'the trailing silence made the last words final');
      const spoken = finals.join(' ').split(' ');
      assert.deepEqual(spoken, SCRIPT.split(' ').slice(0, spoken.length));
      assert.ok(finals[0].endsWith('lesion.'), 'a sentence end closes an utterance');
      await session.close();
    });

  const idleCases = [
    { name: 'silence only', before: () => frames(silence(900)) },
    { name: 'speech restarts the count', before: () => [...frames(silence(500)), loud, ...frames(silence(900))] },
  ];
  for (const { name, before: lead } of idleCases) {
    test(`ends an idle session with NO_DICTATION_STOP_MIC and closes it (${name})`, async () => {
      const session = await openSession();
      await created(session);
      session.send(configure({ IdleMs: 1000 }));
      const early = await sendThenMark(session, lead());
      assert.equal(early.filter(isEvent('NO_DICTATION_STOP_MIC')).length, 0, 'not idle yet');

      session.send(silence(100));
      const idle = await session.next(isEvent('NO_DICTATION_STOP_MIC'));
      assert.equal(idle.Status, 0);
      const closed = await session.closedPromise;
      assert.equal(closed.code, 1000);
    });
  }

  const refusals = [
    { name: 'malformed account code', url: speechUrl({ accountcode: 'not-a-uuid' }), event: 'INVALID_AUTH_CREDENTIALS', status: 401 },
    { name: 'access key not hexadecimal', url: speechUrl({ accesskey: 'z'.repeat(32) }), event: 'INVALID_AUTH_CREDENTIALS', status: 401 },
    { name: 'language model id of 8 digits', url: speechUrl({ lmid: '12345678' }), event: 'INVALID_AUTH_CREDENTIALS', status: 401 },
    { name: 'well-formed but unknown access key', url: speechUrl({ accesskey: '0'.repeat(32) }), event: 'INVALID_AUTH_CREDENTIALS', status: 401 },
    {
      name: 'keys out of order',
      url: speechUrl().replace(/accountcode=[^&]*&accesskey=[^&]*/, (m) => m.split('&').reverse().join('&')),
      event: 'INVALID_REQUEST', status: 400,
    },
    { name: 'a key missing', url: speechUrl().replace(/&noisect=1/, ''), event: 'INVALID_REQUEST', status: 400 },
    { name: '8 kHz audio', url: speechUrl().replace('rate=(int)16000', 'rate=(int)8000'), event: 'INVALID_REQUEST', status: 400 },
  ];
  for (const { name, url, event, status } of refusals) {
    test(`refuses a session: ${name}`, async () => {
      const session = await openSession(url);
      const first = await session.next();
      assert.equal(first.Type, 'meta');
      assert.equal(first.Event.Type, event);
      assert.equal(first.Status, status);
      const closed = await session.closedPromise;
      assert.equal(closed.code, 1008);
      assert.equal(session.messages.length, 1, 'nothing follows the refusal');
    });
  }

  test('"stopmic" is a command result after the pending words are made final', async () => {
    const session = await openSession();
    await created(session);
    session.send(configure({ Script: 'no free fluid [stopmic] never said', WordMs: 100 }));
    for (const _ of [1, 2, 3, 4]) session.send(loud);
    const results = (await session.until((m) => m.Result?.IsCommand)).filter((m) => m.Type === 'None');
    assert.deepEqual(results.map((m) => [m.Result.Final, m.Result.Transcript]), [
      [false, 'no'], [false, 'no free'], [false, 'no free fluid'], [true, 'no free fluid'], [true, 'stopmic'],
    ]);
    assert.deepEqual(results.at(-1).Result, { Final: true, Transcript: 'stopmic', IsCommand: true, Action: 'stopmic' });
    await session.close();
  });

  test('answers frames it cannot read with an error event and keeps the session', async () => {
    const session = await openSession();
    await created(session);
    session.send(configure({ WordMs: 100 }));
    const bad = [
      { name: 'odd length', data: oddFrame(), event: 'INVALID_AUDIO_FRAME' },
      { name: 'empty', data: new Uint8Array(0), event: 'INVALID_AUDIO_FRAME' },
      { name: 'over a second of audio', data: Buffer.alloc(32002), event: 'INVALID_AUDIO_FRAME' },
      { name: 'text instead of audio', data: 'the liver is normal', event: 'INVALID_AUDIO_FRAME' },
      { name: 'unknown control', data: JSON.stringify({ Control: 'reset' }), event: 'INVALID_CONTROL' },
      { name: 'negative idle time', data: configure({ IdleMs: -5 }), event: 'INVALID_CONTROL' },
    ];
    for (const { name, data, event } of bad) {
      session.send(data);
      const answer = await session.next();
      assert.ok(isError(event)(answer), `${name}: ${JSON.stringify(answer)}`);
      assert.ok(answer.Event.Value.length > 0, `${name}: the event says why`);
    }
    session.send(loud);
    assert.equal((await session.next()).Result.Transcript, 'CT', 'the session still recognises');
    await session.close();
  });

  test('a frame over the transport limit closes only its own session', async () => {
    const session = await openSession();
    await created(session);
    session.send(Buffer.alloc(2 * 1024 * 1024));
    const closed = await session.closedPromise;
    assert.notEqual(closed.code, 1000);
    const next = await openSession();
    await created(next);
    await next.close();
  });
});
