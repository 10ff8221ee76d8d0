import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RECOGNIZER_UNAVAILABLE } from './browserRecognizer';
import { FakeRecognizer, FakeVendorSession } from './fakeSpeech';
import { REINITIALIZE_DELAY_MS, ResilientSpeechService } from './ResilientSpeechService';
import type { TranscriptUpdate } from './vendorSession';

function setup(options: { recognizerAvailable?: boolean } = {}) {
  const { recognizerAvailable = true } = options;
  const vendor = new FakeVendorSession();
  const recognizers: FakeRecognizer[] = [];
  const track = vi.fn();
  const dictationLog = vi.fn();
  const service = new ResilientSpeechService({
    vendor,
    track,
    dictationLog,
    createRecognizer: () => {
      if (!recognizerAvailable) throw new Error(RECOGNIZER_UNAVAILABLE);
      const recognizer = new FakeRecognizer();
      recognizers.push(recognizer);
      return recognizer;
    },
  });
  const states: boolean[] = [];
  const updates: TranscriptUpdate[] = [];
  service.onStateChange((state) => states.push(state.isRecording));
  service.onTranscript((update) => updates.push(update));
  return { vendor, service, track, dictationLog, recognizers, states, updates };
}

/** Runs an operation that may wait out the re-creation delay of a recovery. */
async function settle<T>(operation: Promise<T>): Promise<T> {
  await vi.advanceTimersByTimeAsync(REINITIALIZE_DELAY_MS);
  return operation;
}

const lastState = (states: boolean[]) => states[states.length - 1];

beforeEach(() => {
  vi.useFakeTimers();
  for (const level of ['log', 'info', 'warn', 'error'] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
});

describe('primary path', () => {
  it('forwards the vendor notices and keeps the last full transcript', async () => {
    const { vendor, service, updates, states } = setup();
    await service.initialize('user-1');
    await service.startRecording();
    vendor.partial('the liver');
    vendor.final('The liver is normal.');

    expect(updates).toEqual([
      { transcript: 'the liver', isFinal: false, confidence: 0.8 },
      { transcript: 'The liver is normal. ', isFinal: true, confidence: 0.95 },
    ]);
    expect(service.lastKnownTranscript).toBe('The liver is normal. ');
    expect(lastState(states)).toBe(true);
    await expect(service.stopRecording()).resolves.toBe('The liver is normal. ');
    expect(lastState(states)).toBe(false);
  });

  it('gives each notice to every subscriber even when one throws', async () => {
    const { vendor, service, updates } = setup();
    service.onTranscript(() => {
      throw new Error('screen bug');
    });
    const later = vi.fn();
    service.onTranscript(later);
    await service.initialize('user-1');
    vendor.final('Heart normal.');

    expect(updates).toHaveLength(1);
    expect(later).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledWith('Transcript callback error:', expect.any(Error));
  });

  it('forwards each vendor notice once however many screens initialise', async () => {
    const { vendor, service, updates } = setup();
    await service.initialize('user-1');
    await service.initialize('user-1');
    await service.initialize('user-1');
    vendor.final('Lungs clear.');
    expect(updates).toHaveLength(1);
  });

  it('removes a subscription with the function it returned', async () => {
    const { vendor, service } = setup();
    const cb = vi.fn();
    const off = service.onTranscript(cb);
    await service.initialize('user-1');
    off();
    vendor.final('Heart normal.');
    expect(cb).not.toHaveBeenCalled();
  });
});

describe('a failing vendor initialisation', () => {
  it.each([
    { recognizerAvailable: true, manual: false },
    { recognizerAvailable: false, manual: true },
  ])('completes, records one failure and sends the next start to the fallback (recogniser: $recognizerAvailable)', async ({ recognizerAvailable, manual }) => {
    const { vendor, service, track, recognizers, states } = setup({ recognizerAvailable });
    vendor.failInitialize = true;

    await settle(service.initialize('user-1'));

    expect(service.isReady()).toBe(true);
    expect(service.recoveryMode).toBe(true);
    expect(service.recoveryAttempts).toBe(1);
    expect(track.mock.calls).toEqual([
      ['stt_failure', 'stt', { error_type: 'initialization_failed', message: 'SDK initialization failed - config not ready' }],
    ]);

    await service.startRecording();
    expect(vendor.calls).not.toContain('startRecording');
    expect(service.manualModeActive).toBe(manual);
    expect(recognizers[0]?.running ?? false).toBe(!manual);
    expect(lastState(states)).toBe(true);
  });

  it('configures the recogniser for continuous English dictation with interim results', async () => {
    const { vendor, service, recognizers } = setup();
    vendor.failInitialize = true;
    await settle(service.initialize('user-1'));
    expect(recognizers[0]).toMatchObject({ continuous: true, interimResults: true, lang: 'en-US', maxAlternatives: 1 });
  });

  it('returns to the vendor path when a later screen initialises successfully', async () => {
    const { vendor, service } = setup();
    vendor.failInitialize = true;
    await settle(service.initialize('user-1'));
    vendor.failInitialize = false;

    await service.initialize('user-1');

    expect(service.recoveryMode).toBe(false);
    expect(service.recoveryAttempts).toBe(0);
    await service.startRecording();
    expect(vendor.recording).toBe(true);
  });
});

describe('a failing vendor start', () => {
  it('records the failure and ends the press in manual typing although the session was re-created', async () => {
    const { vendor, service, track, states } = setup();
    await service.initialize('user-1');
    vendor.failStartWith = 'Microphone permission denied. Please allow microphone access.';

    await settle(service.startRecording());

    expect(track).toHaveBeenCalledWith('stt_failure', 'stt', {
      error_type: 'recording_start_failed',
      message: 'Microphone permission denied. Please allow microphone access.',
    });
    expect(vendor.calls.filter((c) => c === 'cleanup')).toHaveLength(1);
    expect(service.recoveryMode).toBe(false);
    expect(service.recoveryAttempts).toBe(1);
    expect(service.manualModeActive).toBe(true);
    expect(lastState(states)).toBe(true);

    vendor.failStartWith = null;
    await expect(service.stopRecording()).resolves.toBe('');
    expect(service.manualModeActive).toBe(false);
    await service.startRecording();
    expect(vendor.recording).toBe(true);
  });

  it('keeps a recogniser that already existed running through both fallback starts', async () => {
    const { vendor, service, recognizers } = setup();
    vendor.failInitialize = true;
    await settle(service.initialize('user-1'));
    vendor.failInitialize = false;
    await service.initialize('user-1');
    vendor.failStartWith = 'WebSocket was not created by SDK';

    await settle(service.startRecording());

    expect(recognizers).toHaveLength(1);
    expect(recognizers[0].running).toBe(true);
    expect(recognizers[0].startCalls).toBe(2);
    expect(service.manualModeActive).toBe(false);
  });

  it('ends on the recogniser text when the press ran on it, although the session was re-created', async () => {
    const { vendor, service, recognizers } = setup();
    vendor.failInitialize = true;
    await settle(service.initialize('user-1'));
    vendor.failInitialize = false;
    await service.initialize('user-1');
    service.setFullTranscript('Heart normal.');
    vendor.failStartWith = 'WebSocket was not created by SDK';
    await settle(service.startRecording());

    recognizers[0].result([['lungs clear', true]]);

    await expect(service.stopRecording()).resolves.toBe('Heart normal. lungs clear');
    expect(recognizers[0].running).toBe(false);
  });
});

describe('connection loss', () => {
  async function loseWhileRecording(vendor: FakeVendorSession, service: ResilientSpeechService) {
    await service.startRecording();
    vendor.loseConnection();
    await vi.advanceTimersByTimeAsync(REINITIALIZE_DELAY_MS);
  }

  it('re-creates the session three times, then switches manual typing on at the fourth loss', async () => {
    const { vendor, service, states } = setup();
    await service.initialize('user-1');

    for (let attempt = 1; attempt <= 3; attempt++) {
      await loseWhileRecording(vendor, service);
      expect(service.recoveryAttempts).toBe(attempt);
      expect(service.recoveryMode).toBe(false);
      expect(lastState(states)).toBe(false);
    }
    expect(vendor.calls.filter((c) => c === 'cleanup')).toHaveLength(3);

    await loseWhileRecording(vendor, service);

    expect(service.recoveryAttempts).toBe(3);
    expect(vendor.calls.filter((c) => c === 'cleanup')).toHaveLength(3);
    expect(service.manualModeActive).toBe(true);
    expect(lastState(states)).toBe(true);
  });

  it('keeps the words said up to the loss, pending ones included', async () => {
    const { vendor, service, updates, states } = setup();
    await service.initialize('user-1');
    service.setFullTranscript('Findings: ');
    await service.startRecording();
    vendor.final('The liver is normal.');
    vendor.partial('spleen unremarkable');

    vendor.loseConnection();
    await vi.advanceTimersByTimeAsync(REINITIALIZE_DELAY_MS);

    const expected = 'Findings: The liver is normal. spleen unremarkable ';
    expect(updates[updates.length - 1]).toMatchObject({ transcript: expected, isFinal: true });
    expect(lastState(states)).toBe(false);
    expect(service.getFullTranscript()).toBe(expected);

    // The next press continues that text on the re-created session.
    await service.startRecording();
    vendor.final('Kidneys normal.');
    await expect(service.stopRecording()).resolves.toBe(`${expected}Kidneys normal. `);
  });

  it('lets a failure during a recovery join it instead of counting a second one', async () => {
    const { vendor, service } = setup();
    vendor.failInitialize = true;
    // Two screens initialise at once while the vendor cannot.
    const first = service.initialize('user-1');
    const second = service.initialize('user-1');
    await settle(Promise.all([first, second]));

    expect(service.recoveryAttempts).toBe(1);
    expect(vendor.calls.filter((c) => c === 'cleanup')).toHaveLength(1);
  });

  it('enters recovery for an unclassified error and not beyond the limit', async () => {
    const { vendor, service } = setup();
    await service.initialize('user-1');
    for (let i = 0; i < 4; i++) {
      vendor.report({ code: 'SOMETHING_ODD', message: 'odd' });
      await vi.advanceTimersByTimeAsync(REINITIALIZE_DELAY_MS);
    }
    expect(service.recoveryAttempts).toBe(3);
    expect(service.manualModeActive).toBe(false);
  });

  it('falls back to the browser recogniser when the session cannot be re-created', async () => {
    const { vendor, service, recognizers } = setup();
    await service.initialize('user-1');
    await service.startRecording();
    vendor.failInitialize = true;

    vendor.loseConnection();
    await vi.advanceTimersByTimeAsync(REINITIALIZE_DELAY_MS);

    expect(service.recoveryMode).toBe(true);
    expect(recognizers).toHaveLength(1);
    await service.startRecording();
    expect(recognizers[0].running).toBe(true);
  });
});

describe('the browser recogniser', () => {
  async function inRecovery(options: { recognizerAvailable?: boolean } = {}) {
    const parts = setup(options);
    parts.vendor.failInitialize = true;
    await settle(parts.service.initialize('user-1'));
    parts.updates.length = 0;
    return parts;
  }

  it('sends the final words first, then the pending ones, and appends finals with one space', async () => {
    const { service, recognizers, updates } = await inRecovery();
    await service.startRecording();
    const recognizer = recognizers[0];

    recognizer.result([
      ['the liver is normal', true],
      ['spleen', false],
    ]);
    recognizer.result([['spleen unremarkable', true]], 0);

    expect(updates).toEqual([
      { transcript: 'the liver is normal ', isFinal: true, confidence: 0.8 },
      { transcript: 'spleen', isFinal: false, confidence: 0.6 },
      { transcript: 'the liver is normal spleen unremarkable ', isFinal: true, confidence: 0.8 },
    ]);
    // The final replaced what was pending.
    expect(service.getInterimTranscript()).toBe('');
    await expect(service.stopRecording()).resolves.toBe('the liver is normal spleen unremarkable');
    expect(recognizer.running).toBe(false);
  });

  it('reads results only from the first changed one', async () => {
    const { service, recognizers, updates } = await inRecovery();
    await service.startRecording();
    recognizers[0].result(
      [
        ['already counted', true],
        ['new words', true],
      ],
      1,
    );
    expect(updates).toEqual([{ transcript: 'new words ', isFinal: true, confidence: 0.8 }]);
  });

  it('continues the text the screen seeded', async () => {
    const { service, recognizers, updates } = await inRecovery();
    service.setFullTranscript('Heart normal.');
    await service.startRecording();
    recognizers[0].result([['lungs clear', true]]);

    expect(updates[0].transcript).toBe('Heart normal. lungs clear ');
    await expect(service.stopRecording()).resolves.toBe('Heart normal. lungs clear');
  });

  it('starts again when it ends by itself while recording, and not after a stop', async () => {
    const { service, recognizers } = await inRecovery();
    await service.startRecording();
    const recognizer = recognizers[0];

    recognizer.fail('not-allowed');
    recognizer.end();
    expect(recognizer.running).toBe(true);
    expect(console.error).toHaveBeenCalledWith('Microphone permission denied for browser speech recognition');

    await service.stopRecording();
    recognizer.end();
    expect(recognizer.running).toBe(false);
    expect(recognizer.startCalls).toBe(2);
  });

  it('serves every later recovery with the one recogniser', async () => {
    const { service, recognizers } = await inRecovery();
    await service.startRecording();
    // A second screen's initialisation fails as well and runs the strategies again.
    await settle(service.initialize('user-1'));

    expect(service.recoveryAttempts).toBe(2);
    expect(recognizers).toHaveLength(1);
    await service.stopRecording();
    expect(recognizers[0].running).toBe(false);
  });

  it('switches manual typing on when it refuses to start', async () => {
    const { service, recognizers, states } = await inRecovery();
    recognizers[0].failStart = new Error('service-not-allowed');
    await service.startRecording();
    expect(service.manualModeActive).toBe(true);
    expect(lastState(states)).toBe(true);
  });
});

describe('manual typing', () => {
  it('returns the seeded text at the stop and switches off', async () => {
    const { vendor, service, states } = setup({ recognizerAvailable: false });
    vendor.failInitialize = true;
    await settle(service.initialize('user-1'));
    service.setFullTranscript('Impression: No acute finding.');

    await service.startRecording();
    expect(service.manualModeActive).toBe(true);
    expect(lastState(states)).toBe(true);

    await expect(service.stopRecording()).resolves.toBe('Impression: No acute finding.');
    expect(service.manualModeActive).toBe(false);
    expect(lastState(states)).toBe(false);
  });

  it('ends with the stop after the fourth connection loss, keeping the vendor text', async () => {
    const { vendor, service } = setup();
    await service.initialize('user-1');
    service.recoveryAttempts = 3;
    await service.startRecording();
    vendor.final('Heart normal.');
    vendor.loseConnection();
    expect(service.manualModeActive).toBe(true);

    await expect(service.stopRecording()).resolves.toBe('Heart normal. ');
    expect(service.manualModeActive).toBe(false);
  });
});

describe('stop', () => {
  it.each([
    { name: 'the vendor stop throws', failStop: true, vendorText: 'Heart normal. ' },
    { name: 'the vendor text is blank', failStop: false, vendorText: '  ' },
  ])('returns the last known text when $name', async ({ failStop, vendorText }) => {
    const { vendor, service, states } = setup();
    await service.initialize('user-1');
    service.setFullTranscript('Seeded.');
    await service.startRecording();
    vendor.full = vendorText;
    vendor.failStop = failStop;

    await expect(service.stopRecording()).resolves.toBe('Seeded.');
    expect(lastState(states)).toBe(false);
  });
});

describe('pause, resume, prewarm', () => {
  it('pauses and resumes on the vendor session with state notices', async () => {
    const { service, states } = setup();
    await service.initialize('user-1');
    await service.startRecording();

    expect(service.pauseRecording()).toBe(true);
    expect(service.isInternallyRecording).toBe(false);
    expect(lastState(states)).toBe(false);
    expect(service.canResume()).toBe(true);
    expect(service.resumeRecording()).toBe(true);
    expect(service.isInternallyRecording).toBe(true);
    expect(lastState(states)).toBe(true);
  });

  it.each([
    { name: 'in recovery', prepare: (s: ResilientSpeechService) => void (s.recoveryMode = true) },
    {
      name: 'when the vendor throws',
      prepare: (_s: ResilientSpeechService, v: FakeVendorSession) => {
        const boom = () => {
          throw new Error('boom');
        };
        v.pauseRecording = boom;
        v.resumeRecording = boom;
        v.canResume = boom;
        v.prewarm = () => Promise.reject(new Error('boom'));
      },
    },
  ])('answers false $name', async ({ prepare }) => {
    const { vendor, service } = setup();
    await service.initialize('user-1');
    await service.startRecording();
    prepare(service, vendor);

    expect(service.pauseRecording()).toBe(false);
    expect(service.resumeRecording()).toBe(false);
    expect(service.canResume()).toBe(false);
    await expect(service.prewarm()).resolves.toBe(false);
  });

  it('answers false before the vendor session is ready, and ignores a failing prewarm cancel', async () => {
    const { vendor, service } = setup();
    expect(service.pauseRecording()).toBe(false);
    await expect(service.prewarm()).resolves.toBe(false);
    vendor.cancelPrewarm = () => {
      throw new Error('boom');
    };
    expect(() => service.cancelPrewarm()).not.toThrow();
  });
});

describe('transcripts', () => {
  it('seeds and clears the vendor and fallback texts together', async () => {
    const { vendor, service } = setup();
    await service.initialize('user-1');
    service.setFullTranscript('Heart normal. ');
    expect(vendor.full).toBe('Heart normal. ');
    expect(service.getFullTranscript()).toBe('Heart normal. ');

    vendor.partial('lungs');
    expect(service.getInterimTranscript()).toBe('lungs');

    service.resetTranscript();
    expect(vendor.full).toBe('');
    expect(service.getFullTranscript()).toBe('');
    expect(service.getInterimTranscript()).toBe('');
  });
});

describe('diagnostics', () => {
  it('writes the start trail under its tag', async () => {
    const { vendor, service, dictationLog } = setup({ recognizerAvailable: false });
    await service.initialize('user-1');
    await service.startRecording();
    await service.stopRecording();
    vendor.failStartWith = 'Invalid speech URL: wss://speech.example/v2/speechapi';
    await settle(service.startRecording());
    await service.stopRecording();
    await settle(service.startRecording());

    expect(dictationLog.mock.calls.map(([tag, message]) => `${tag} ${message}`)).toEqual([
      'bp startRecording — recoveryMode=false',
      'bp ✅ primary Augnito path OK',
      'bp startRecording — recoveryMode=false',
      'bp ❌ primary Augnito start FAILED → enabling RECOVERY/fallback: Invalid speech URL: wss://speech.example/v2/speechapi',
      expect.stringMatching(/^bp .*fallback recording begins/),
      'bp startRecording — recoveryMode=false',
      'bp ❌ primary Augnito start FAILED → enabling RECOVERY/fallback: Invalid speech URL: wss://speech.example/v2/speechapi',
      expect.stringMatching(/^bp .*fallback recording begins/),
    ]);
  });

  it('logs each recovery step and the last resort', async () => {
    const { vendor, service, dictationLog } = setup({ recognizerAvailable: false });
    vendor.failInitialize = true;
    await settle(service.initialize('user-1'));
    await service.startRecording();

    expect(dictationLog).toHaveBeenCalledWith('bp', '⚠️ already in RECOVERY MODE → using browser/fallback STT (not Augnito)');
    const logged = vi.mocked(console.log).mock.calls.map((call) => call[0]);
    expect(logged).toContain('Entering recovery mode (attempt 1)');
    const warned = vi.mocked(console.warn).mock.calls;
    expect(warned).toContainEqual(['⚠ Primary Augnito initialization failed:', 'SDK initialization failed - config not ready']);
    expect(warned).toContainEqual([
      "Recovery strategy 'sdk_reinitialize' failed:",
      new Error('SDK reinitialize failed: SDK initialization failed - config not ready'),
    ]);
    expect(warned).toContainEqual(["Recovery strategy 'browser_speech_api' failed:", new Error(RECOGNIZER_UNAVAILABLE)]);
    expect(warned).toContainEqual(['All automatic transcription methods failed. Manual typing mode enabled.']);
  });

  it('logs a recovery that succeeds and the fourth loss', async () => {
    const { vendor, service } = setup();
    await service.initialize('user-1');
    await service.startRecording();
    vendor.loseConnection();
    await vi.advanceTimersByTimeAsync(REINITIALIZE_DELAY_MS);
    service.recoveryAttempts = 3;
    await service.startRecording();
    vendor.loseConnection();

    const logged = vi.mocked(console.log).mock.calls.map((call) => call[0]);
    expect(logged).toEqual([
      'Handling SDK error: CONNECTION_LOST - Augnito connection lost',
      'Attempting to recover from connection loss...',
      'Entering recovery mode (attempt 1)',
      "Recovery strategy 'sdk_reinitialize' succeeded",
      'Handling SDK error: CONNECTION_LOST - Augnito connection lost',
      'Max recovery attempts reached, enabling permanent fallback mode',
    ]);
  });
});
