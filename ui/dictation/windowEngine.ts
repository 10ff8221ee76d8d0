/**
 * Gives this window's speech engine the real vendor session, once. Screens that dictate call it
 * before their first binding, so windows that never dictate do not load the speech client.
 */
import { configureSpeechEngine } from './engine';
import { dictationLatency } from './latency';
import { DictationMetrics, VendorSpeechService, dictationLog } from './vendor';

let configured = false;

export function installVendorSpeechEngine(): void {
  if (configured) return;
  configured = true;
  configureSpeechEngine({
    createVendorSession: () => new VendorSpeechService(),
    dictationLog,
    metrics: DictationMetrics,
  });
  // The figures also go to the latency log the settings page shows.
  DictationMetrics.subscribe(dictationLatency.observe);
}
