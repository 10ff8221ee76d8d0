// A bare page over the vendor speech session, for the browser test: the real client, socket,
// microphone and audio worklet, with the session's notices collected on the window.
import { VendorSpeechClient, VendorSpeechService } from '../../../ui/dictation/vendor/index.ts';
import { settings } from '../../../ui/core/settings.ts';

const clients = [];
const notices = { partials: [], finals: [], states: [], errors: [] };
const service = new VendorSpeechService({
  createClient: (config, callbacks) => {
    const client = new VendorSpeechClient(config, callbacks, { speechUrl: settings().speechUrl });
    clients.push(client);
    return client;
  },
});
service.onTranscript((update) => (update.isFinal ? notices.finals : notices.partials).push(update.transcript));
service.onStateChange((state) => notices.states.push(state.isRecording));
service.onError((error) => notices.errors.push(`${error.code}: ${error.message}`));

window.dictation = {
  service,
  notices,
  clientCount: () => clients.length,
  /** Gives the current socket the service's script and pacing. */
  configure(script) {
    clients.at(-1).socket.send(JSON.stringify({ Control: 'configure', Script: script, WordMs: 300, FinalSilenceMs: 700 }));
  },
  /** Ends the session after this much audio without speech energy. */
  configureIdle(ms) {
    clients.at(-1).socket.send(JSON.stringify({ Control: 'configure', IdleMs: ms }));
  },
  trackEnabled: () => clients.at(-1)?.captureStream?.getAudioTracks().map((t) => t.enabled) ?? [],
};
window.dictationReady = true;
